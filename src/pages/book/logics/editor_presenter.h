#pragma once

#include <QString>
#include <qcoro/qcorotask.h>

#include <functional>

// An alert of the editor's controllers: a title, a text and two buttons.
struct EditorAlert {
    QString title = QStringLiteral("温馨提示");
    QString content;
    QString cancelText = QStringLiteral("取消");
    QString confirmText = QStringLiteral("确定");
    std::function<void()> onCancel;
    std::function<void()> onConfirm;
    bool hideCancel = false; // a notice with its one button
};

// A pane that cannot store its text before it leaves the chapter asks the author what to do.
enum class UnsavedChoice {
    keepEditing, // stay on the chapter; the pane keeps retrying the save
    exported,    // the text was written to a file of the author's choice
    discard,     // the author lets the unsaved text go
};

struct UnsavedPrompt {
    QString reason; // why the save failed, in words for the author
    QString title;  // the chapter's title as typed
    QString content;
};

// What the editor's controllers ask of their views. The controllers are headless: the editor page
// hands its presenter to the session, which gives it to the controllers it creates; tests hand in
// a recorder. The presenter outlives the session.
class EditorPresenter {
public:
    virtual ~EditorPresenter() = default;

    // Puts the alert on the window; its buttons run its callbacks.
    virtual void alert(const EditorAlert& alert) = 0;
    // Asks the author what to do with text the pane could not store.
    virtual QCoro::Task<UnsavedChoice> askUnsaved(UnsavedPrompt prompt) = 0;
    // Opens the book's phrase manager; `onPhrasesChanged` runs after each change of the phrases.
    virtual void openQuickInputManager(const QString& bookId, std::function<void()> onPhrasesChanged) = 0;
    virtual void openLogin() = 0;
};

// The controllers' way to their presenter, which may be absent (a controller built on its own).
namespace EditorPrompts {
// Logs the alert and shows it; without a presenter its buttons never run.
void alert(EditorPresenter* presenter, const EditorAlert& alert);
// Without a presenter the answer is to keep editing: unsaved text is never dropped unasked.
QCoro::Task<UnsavedChoice> askUnsaved(EditorPresenter* presenter, UnsavedPrompt prompt);
} // namespace EditorPrompts

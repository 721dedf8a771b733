#pragma once

#include <QString>
#include <qcoro/qcorotask.h>

#include <functional>

// The alerts and toasts the editor controllers show. The controllers are headless; the editor
// page installs the presenter that puts an alert on the window, tests install a recorder.
struct EditorAlert {
    QString title = QStringLiteral("温馨提示");
    QString content;
    QString cancelText = QStringLiteral("取消");
    QString confirmText = QStringLiteral("确定");
    std::function<void()> onCancel;
    std::function<void()> onConfirm;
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

class EditorPrompts {
public:
    using UnsavedAsker = std::function<QCoro::Task<UnsavedChoice>(UnsavedPrompt)>;
    static void setUnsavedAsker(UnsavedAsker asker);
    // Without an asker the answer is to keep editing: unsaved text is never dropped unasked.
    static QCoro::Task<UnsavedChoice> askUnsaved(UnsavedPrompt prompt);

    using Presenter = std::function<void(const EditorAlert&)>;
    static void setPresenter(Presenter presenter);
    // Without a presenter the alert is logged and its buttons never run.
    static void alert(const EditorAlert& alert);
};

#pragma once

#include "pages/book/widgets/book_editor_presenter.h"

#include <QList>
#include <QStringList>

#include <functional>

// The editor's presenter for tests: records what the editor would show and opens nothing. The
// unsaved-text question gets `unsavedChoice`; a view is built only by the function a test gives.
class RecordingEditorPresenter : public BookEditorPresenter {
public:
    QList<EditorAlert> alerts;
    QList<UnsavedPrompt> unsavedPrompts;
    UnsavedChoice unsavedChoice = UnsavedChoice::keepEditing;
    // The book of each phrase-manager opening, and the last one's change callback.
    QStringList quickInputBooks;
    std::function<void()> onPhrasesChanged;
    int logins = 0;
    int chapterHistories = 0;
    int sensitiveChecks = 0;
    int conflictLists = 0;
    // The mode and entries of each export asked for.
    QList<std::pair<ExportMode, QList<ChapterPtr>>> exports;
    // The book of each move-target question, and the last one's answer callback.
    QStringList moveTargetBooks;
    std::function<void(QString volumeId)> moveTargetChosen;
    std::function<void()> moveTargetCreated;
    // The answer callback of each merged-title and quick-input phrase question.
    QList<std::function<void(const QString&)>> mergedTitleAsks;
    QList<std::function<void(const QString&)>> quickInputPhraseAsks;
    int randomNames = 0;
    // The start callback of each lock-mode opening.
    QList<std::function<void(const LockAppModel&)>> lockStarts;
    // The change callback of each font-manager opening.
    QList<std::function<void()>> fontManagerChanges;

    std::function<QWidget*(FeaturePanelType)> sidebarPanel;
    std::function<QWidget*(QString bookId, std::function<void()> onClose, QWidget* parent)> batchEditView;
    std::function<QWidget*(EditorConfigLogic*, QWidget*)> themeList;

    QStringList alertTexts() const {
        QStringList texts;
        for (const EditorAlert& alert : alerts)
            texts << alert.content;
        return texts;
    }

    void alert(const EditorAlert& alert) override { alerts << alert; }
    QCoro::Task<UnsavedChoice> askUnsaved(UnsavedPrompt prompt) override {
        unsavedPrompts << prompt;
        co_return unsavedChoice;
    }
    void openQuickInputManager(const QString& bookId, std::function<void()> onChanged) override {
        quickInputBooks << bookId;
        onPhrasesChanged = std::move(onChanged);
    }
    void openLogin() override { ++logins; }
    void openChapterHistory(EditorSession::ActivePane) override { ++chapterHistories; }
    void openSensitiveCheck(EditorBodyTabLogic*) override { ++sensitiveChecks; }
    void openConflictList() override { ++conflictLists; }
    void openExport(ExportMode mode, const BookEntity&, const QList<ChapterPtr>& chapters) override {
        exports.append({mode, chapters});
    }
    void pickMoveTarget(QString bookId, std::function<void(QString volumeId)> chosen,
                        std::function<void()> onCreated) override {
        moveTargetBooks << bookId;
        moveTargetChosen = std::move(chosen);
        moveTargetCreated = std::move(onCreated);
    }
    void askMergedTitle(std::function<void(const QString&)> entered) override {
        mergedTitleAsks << std::move(entered);
    }
    void askQuickInputPhrase(std::function<void(const QString&)> entered) override {
        quickInputPhraseAsks << std::move(entered);
    }
    void openRandomNames() override { ++randomNames; }
    void openLockApp(std::function<void(const LockAppModel&)> start) override {
        lockStarts << std::move(start);
    }
    void openFontManager(std::function<void()> onChanged) override {
        fontManagerChanges << std::move(onChanged);
    }
    QWidget* createSidebarPanel(FeaturePanelType type) override {
        return sidebarPanel ? sidebarPanel(type) : nullptr;
    }
    QWidget* createBatchEditView(QString bookId, std::function<void()> onClose, QWidget* parent) override {
        return batchEditView ? batchEditView(std::move(bookId), std::move(onClose), parent) : nullptr;
    }
    QWidget* createThemeList(EditorConfigLogic* config, QWidget* parent) override {
        return themeList ? themeList(config, parent) : nullptr;
    }
};

#pragma once

#include "entity/book_entity.h"
#include "pages/book/logics/editor_presenter.h"
#include "pages/book/logics/editor_session.h"
#include "pages/book/logics/editor_top_bar_logic.h"
#include "pages/book/logics/export_book_text.h"
#include "pages/book/logics/right_sidebar_logic.h"

#include <QByteArray>
#include <QColor>
#include <QPointer>
#include <QString>

#include <functional>

class EditorBodyTabLogic;
class EditorConfigLogic;
class OverlayHost;
class QWidget;

// The editor's dialogs: opens what the controllers and the views ask for on the window's overlay.
// The dialogs of other screens (the login, the book's form) open only in the studio's presenter,
// which derives from this one; here they report that they open nothing. Tests derive from it to
// record what would open. The views of the page come from BookEditorPresenter, which adds them.
class BookEditorDialogPresenter : public EditorPresenter {
public:
    // `host`: the window's overlay, where the editor's dialogs show; null opens nothing.
    explicit BookEditorDialogPresenter(OverlayHost* host = nullptr);
    ~BookEditorDialogPresenter() override;

    // The window's overlay, for the views that open a pop-up of their own; null without one.
    OverlayHost* host() const;
    // The page's session, set by the page while it lives: the controllers the views are built with
    // and the dialogs paint with. Null: they are built without.
    void setSession(const EditorSession* session) { session_ = session; }
    const EditorSession* session() const { return session_; }
    // The session's editor configuration; null without a session.
    EditorConfigLogic* config() const;

    void alert(const EditorAlert& alert) override;
    QCoro::Task<UnsavedChoice> askUnsaved(UnsavedPrompt prompt) override;
    void openQuickInputManager(const QString& bookId, std::function<void()> onPhrasesChanged) override;
    void openLogin() override;

    // The book's form ("修改信息"); `onSaved` runs after it stored the book.
    virtual void editBookInfo(const BookEntity& book, std::function<void()> onSaved);

    // The history of the chapter of the pane `activePane` gives now. A restore goes into the pane
    // it gives then, and only while that still shows the chapter.
    virtual void openChapterHistory(EditorSession::ActivePane activePane);
    // The sensitive-word settings; they re-detect `pane` (the active one as they open) when closed.
    virtual void openSensitiveCheck(EditorBodyTabLogic* pane);
    // The list of chapters in conflict, from the sync button.
    virtual void openConflictList();
    // The export of the book `book` (mode book) or of `chapters` (their ids and titles; their
    // contents are read again from the store when the author confirms).
    virtual void openExport(ExportMode mode, const BookEntity& book, const QList<ChapterPtr>& chapters);
    // The export dialog itself, for whoever opens it without an editor presenter at hand.
    static void showExport(OverlayHost& host, ExportMode mode, const BookEntity& book,
                           const QList<ChapterPtr>& chapters);
    // Asks for the target volume of a batch move or a chapter import ("" for outside volumes) and
    // hands it to `chosen`; `onCreated` runs after a volume was created in the picker.
    virtual void pickMoveTarget(QString bookId, std::function<void(QString volumeId)> chosen,
                                std::function<void()> onCreated = {});

    // Asks for the merged chapter's title of a batch merge and hands it to `entered`, unchecked.
    virtual void askMergedTitle(std::function<void(const QString&)> entered);
    // Asks for a new phrase of the bottom bar's quick input and hands it to `entered`, unchecked.
    virtual void askQuickInputPhrase(std::function<void(const QString&)> entered);

    // The random name generator of the top bar.
    virtual void openRandomNames();
    // Lock mode's target; `start` gets the target the author confirmed.
    virtual void openLockApp(std::function<void(const LockAppModel&)> start);
    // The font manager of the "字体" settings; `onChanged` runs after each change of the fonts.
    virtual void openFontManager(std::function<void()> onChanged);
    // The estimated fee of the "更多" settings, opening with `current`; `entered` gets the text
    // the author confirmed, unchecked.
    virtual void askFee(QString current, std::function<void(const QString&)> entered);
    // The "主题" settings' own text colour, picked over the editor's background of `config`, from
    // `initial`; `done` gets the colour, or is never called.
    virtual void pickFontColor(EditorConfigLogic* config, QColor initial, std::function<void(QColor)> done);
    // The "主题" settings' own background: `jpeg` cut freely; `done` gets the JPEG, or is never called.
    virtual void cropBackground(QByteArray jpeg, std::function<void(QByteArray)> done);

private:
    QPointer<OverlayHost> host_;
    const EditorSession* session_ = nullptr;
};

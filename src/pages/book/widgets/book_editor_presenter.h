#pragma once

#include "entity/book_entity.h"
#include "pages/book/logics/editor_presenter.h"
#include "pages/book/logics/editor_top_bar_logic.h"
#include "pages/book/logics/export_book_text.h"
#include "pages/book/logics/right_sidebar_logic.h"
#include "pages/book/widgets/settings/editor_setting_asks.h"

#include <QByteArray>
#include <QColor>
#include <QPointer>
#include <QString>

#include <functional>

class EditorConfigLogic;
class OverlayHost;
class QWidget;

// The editor page's presenter: shows what the controllers ask for, and opens the editor's dialogs
// and builds its working views with their dependencies. Whoever composes the window hands one to
// the page, which hands it to the widgets that open them; it outlives those widgets and the page's
// session. The dialogs of other screens (the login, the book's form) open only in the studio's
// own, which derives from this one; here they open nothing. Tests derive from it to record what
// would open.
class BookEditorPresenter : public EditorPresenter, public EditorSettingAsks {
public:
    // `host`: the window's overlay, where the editor's dialogs show; null opens nothing.
    explicit BookEditorPresenter(OverlayHost* host = nullptr);
    ~BookEditorPresenter() override;

    // The window's overlay, for the views that open a pop-up of their own; null without one.
    OverlayHost* host() const;

    void alert(const EditorAlert& alert) override;
    QCoro::Task<UnsavedChoice> askUnsaved(UnsavedPrompt prompt) override;
    void openQuickInputManager(const QString& bookId, std::function<void()> onPhrasesChanged) override;
    void openLogin() override {}

    // The book's form ("修改信息"); `onSaved` runs after it stored the book.
    virtual void editBookInfo(const BookEntity& book, std::function<void()> onSaved);

    // The history of the active pane's chapter. A restore goes into the pane that is active then,
    // and only while it still shows that chapter.
    virtual void openChapterHistory();
    // The sensitive-word settings; they re-detect the pane that was active when they opened.
    virtual void openSensitiveCheck();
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
    void openFontManager(std::function<void()> onChanged) override;
    // The estimated fee of the "更多" settings, opening with `current`; `entered` gets the text
    // the author confirmed, unchecked.
    void askFee(QString current, std::function<void(const QString&)> entered) override;
    // The "主题" settings' own text colour, picked over the editor's background of `config`, from
    // `initial`; `done` gets the colour, or is never called.
    virtual void pickFontColor(EditorConfigLogic* config, QColor initial, std::function<void(QColor)> done);
    // The "主题" settings' own background: `jpeg` cut freely; `done` gets the JPEG, or is never called.
    virtual void cropBackground(QByteArray jpeg, std::function<void(QByteArray)> done);

    // The view of a right-sidebar panel, built with the controllers of the moment; null for a type
    // without one.
    virtual QWidget* createSidebarPanel(FeaturePanelType type);
    // The catalogue's batch-edit view of the book; `onClose` leaves it.
    virtual QWidget* createBatchEditView(QString bookId, std::function<void()> onClose, QWidget* parent);
    // The rows of the "主题" settings panel, asking the author through this presenter.
    QWidget* createThemeList(EditorConfigLogic* config, QWidget* parent) override;

private:
    QPointer<OverlayHost> host_;
};

/*
 * Joins screens by letting one screen's presenter forward to another's, all on the same overlay
 * host. The inner presenters are of the plain types: if each studio presenter held the other one,
 * their constructors would create each other without end.
 */
#include "app/studio_presenters.h"

#include "logic/main_page_presenter.h"
#include "pages/bookshelf/widgets/bookshelf_container_page.h"
#include "pages/main/dialogs/login_dialog.h"
#include "pages/spelling/dialogs/spelling_lobby_presenter.h"
#include "pages/spelling/widgets/spelling_page.h"
#include "pages/statistic/widgets/statistic_page.h"
#include "widget/lazy_page.h"

StudioShelfPresenter::StudioShelfPresenter(OverlayHost* host)
    : BookshelfPresenter(host)
    , editor_(std::make_shared<BookEditorDialogPresenter>(host)) {}

void StudioShelfPresenter::exportBook(const BookEntity& book) {
    editor_->openExport(ExportMode::book, book, {});
}

void StudioShelfPresenter::openConflictList() {
    editor_->openConflictList();
}

StudioEditorPresenter::StudioEditorPresenter(OverlayHost* host)
    : BookEditorPresenter(host)
    , shelf_(std::make_shared<BookshelfPresenter>(host)) {}

void StudioEditorPresenter::openLogin() {
    // Without a host there is nowhere to show the dialog, and the call does nothing.
    if (OverlayHost* on = host())
        LoginDialog().show(*on);
}

void StudioEditorPresenter::editBookInfo(const BookEntity& book, std::function<void()> onSaved) {
    // The form hands back the saved book, which is dropped here: `onSaved` takes no argument, and
    // calling an empty one would throw.
    shelf_->editBook(book, book.groupId, [onSaved = std::move(onSaved)](const BookEntity&) {
        if (onSaved)
            onSaved();
    });
}

QList<QWidget*> StudioPages::mainTabs(const std::shared_ptr<MainPagePresenter>& dialogs) {
    // The statistics (charts and a read of every session) wait until their tab is first shown;
    // the room lobby loads with the window.
    return {new BookshelfContainerPage(std::make_shared<StudioShelfPresenter>(dialogs->host())),
            new LazyPage([] { return new StatisticPage; }),
            new SpellingPage(std::make_shared<SpellingLobbyPresenter>(dialogs))};
}

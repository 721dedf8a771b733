#include "app/studio_presenters.h"

#include "pages/bookshelf/widgets/bookshelf_container_page.h"
#include "pages/main/dialogs/login_dialog.h"
#include "pages/spelling/widgets/spelling_page.h"
#include "pages/statistic/widgets/statistic_page.h"
#include "widget/lazy_page.h"

void StudioShelfPresenter::exportBook(const BookEntity& book) {
    editor_->openExport(ExportMode::book, book, {});
}

void StudioShelfPresenter::openConflictList() {
    editor_->openConflictList();
}

void StudioEditorPresenter::openLogin() {
    LoginDialog().show();
}

void StudioEditorPresenter::editBookInfo(const BookEntity& book, std::function<void()> onSaved) {
    shelf_->editBook(book, book.groupId, [onSaved = std::move(onSaved)](const BookEntity&) {
        if (onSaved)
            onSaved();
    });
}

QList<QWidget*> StudioPages::mainTabs(const std::shared_ptr<MainPagePresenter>& dialogs) {
    // The statistics (charts and a read of every session) wait until their tab is first shown;
    // the room lobby loads with the window.
    return {new BookshelfContainerPage(std::make_shared<StudioShelfPresenter>()),
            new LazyPage([] { return new StatisticPage; }), new SpellingPage(dialogs)};
}

#include "app/studio_presenters.h"

#include "pages/book/dialogs/conflict_chapter_list_dialog.h"
#include "pages/book/dialogs/export_book_dialog.h"
#include "pages/bookshelf/dialogs/edit_book_dialog.h"
#include "pages/bookshelf/widgets/bookshelf_container_page.h"
#include "pages/main/dialogs/login_dialog.h"
#include "pages/spelling/widgets/spelling_page.h"
#include "pages/statistic/widgets/statistic_page.h"
#include "widget/lazy_page.h"

void StudioShelfPresenter::exportBook(const BookEntity& book) {
    ExportBookDialog dialog;
    dialog.exportMode = ExportMode::book;
    dialog.exportBook = book;
    dialog.show();
}

void StudioShelfPresenter::openConflictList() {
    ConflictChapterListDialog{}.show();
}

void StudioEditorPresenter::openLogin() {
    LoginDialog().show();
}

void StudioEditorPresenter::editBookInfo(const BookEntity& book, std::function<void()> onSaved) {
    EditBookDialog dialog;
    dialog.book = book;
    dialog.groupId = book.groupId;
    dialog.callback = [onSaved = std::move(onSaved)](const BookEntity&) {
        if (onSaved)
            onSaved();
    };
    dialog.show();
}

QList<QWidget*> StudioPages::mainTabs(const std::shared_ptr<MainPagePresenter>& dialogs) {
    // The statistics (charts and a read of every session) wait until their tab is first shown;
    // the room lobby loads with the window.
    return {new BookshelfContainerPage(std::make_shared<StudioShelfPresenter>()),
            new LazyPage([] { return new StatisticPage; }), new SpellingPage(dialogs)};
}

#include "pages/bookshelf/dialogs/bookshelf_presenter.h"

#include "pages/bookshelf/dialogs/data_sync_dialog.h"
#include "pages/bookshelf/dialogs/edit_book_dialog.h"
#include "pages/bookshelf/dialogs/move_group_dialog.h"

void BookshelfPresenter::editBook(std::optional<BookEntity> book, QString groupId,
                                  std::function<void(const BookEntity&)> onSaved) {
    EditBookDialog dialog;
    dialog.book = std::move(book);
    dialog.groupId = std::move(groupId);
    dialog.callback = std::move(onSaved);
    if (OverlayHost* on = host())
        dialog.show(*on);
}

void BookshelfPresenter::pickGroup(std::function<void(const QString& groupId)> chosen,
                                   std::function<void()> afterCreate) {
    MoveGroupDialog dialog;
    dialog.afterCreate = std::move(afterCreate);
    dialog.callback = std::move(chosen);
    if (OverlayHost* on = host())
        dialog.show(*on);
}

void BookshelfPresenter::openDataSync() {
    if (OverlayHost* on = host())
        DataSyncDialog{weak_from_this().lock()}.show(*on);
}

#include "pages/bookshelf/dialogs/bookshelf_presenter.h"

#include "pages/bookshelf/dialogs/edit_book_dialog.h"

void BookshelfPresenter::editBook(std::optional<BookEntity> book, QString groupId,
                                  std::function<void(const BookEntity&)> onSaved) {
    EditBookDialog dialog;
    dialog.book = std::move(book);
    dialog.groupId = std::move(groupId);
    dialog.callback = std::move(onSaved);
    if (OverlayHost* on = host())
        dialog.show(*on);
}

/*
 * Builds a presenter whose exportBook callback fills an export dialog with the book and shows it
 * in book mode.
 */
#include "pages/bookshelf/widgets/shelf_presenter.h"

#include "pages/book/dialogs/export_book_dialog.h"

ShelfPresenter ShelfPresenter::studio() {
    ShelfPresenter presenter;
    presenter.exportBook = [](const BookEntity& book) {
        ExportBookDialog dialog;
        dialog.exportMode = ExportMode::book;
        dialog.exportBook = book;
        dialog.show();
    };
    return presenter;
}

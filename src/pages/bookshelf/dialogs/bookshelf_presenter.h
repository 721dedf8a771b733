#pragma once

#include "pages/bookshelf/logics/shelf_presenter.h"

// The shelf's presenter with the shelf's own dialogs; the dialogs of other screens open only in the
// studio's, which derives from this one.
class BookshelfPresenter : public ShelfPresenter {
public:
    using ShelfPresenter::ShelfPresenter;

    void editBook(std::optional<BookEntity> book, QString groupId,
                  std::function<void(const BookEntity&)> onSaved) override;
};

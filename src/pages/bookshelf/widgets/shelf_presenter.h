#pragma once

#include "entity/book_entity.h"

#include <functional>

// Opens the dialogs of other screens that the shelf pages offer. The bookshelf tab builds the
// studio's own and hands it to the pages it builds; tests hand in one that records.
struct ShelfPresenter {
    // "导出书籍" of a book's menu.
    std::function<void(const BookEntity& book)> exportBook;

    // The export dialog of the editor screen.
    static ShelfPresenter studio();
};

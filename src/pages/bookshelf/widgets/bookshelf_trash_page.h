#pragma once

#include "pages/bookshelf/logics/book_trash_logic.h"
#include "pages/bookshelf/logics/shelf_presenter.h"

#include <QWidget>

#include <memory>

class ShelfGridWidget;
class MouseHover;
class ShelfHeaderAction;

// The trashed books with the time each has left. Reads as the second tab beside the shelf: the
// link "码字台" goes back. A right-click restores a book or removes it for good; "清空回收站"
// removes them all.
class BookshelfTrashPage : public QWidget {
    Q_OBJECT
public:
    explicit BookshelfTrashPage(std::shared_ptr<ShelfPresenter> presenter, QWidget* parent = nullptr);
    ~BookshelfTrashPage() override;

    BookTrashLogic* logic() const { return logic_; }
    ShelfGridWidget* grid() const { return grid_; }
    MouseHover* shelfLink() const { return shelfLink_; }
    ShelfHeaderAction* cleanButton() const { return clean_; }

    void showBookMenu(BookPtr book, QPoint windowPos);
    void showDeleteDialog(BookPtr book);
    void showCleanDialog();

    static constexpr QRgb linkColor = 0xFF3A69B6;

private:
    void rebuild();

    std::shared_ptr<ShelfPresenter> presenter_;
    BookTrashLogic* logic_;
    MouseHover* shelfLink_;
    ShelfHeaderAction* clean_;
    ShelfGridWidget* grid_;
};

#pragma once

#include "pages/bookshelf/logics/book_group_logic.h"

#include <QWidget>

#include <functional>

class ShelfGridWidget;
class ShelfBackButton;
class ShelfMoreButton;
class QStackedWidget;

// One group's books: the back button with the group's name and "更多操作" over the shelf grid,
// or "暂无书籍" when the group is empty. Books open in the editor; their menu is the root
// shelf's; the group menu adds renaming and dissolving the group.
class BookshelfGroupPage : public QWidget {
    Q_OBJECT
public:
    explicit BookshelfGroupPage(const QString& groupId, QWidget* parent = nullptr);

    BookGroupLogic* logic() const { return logic_; }
    ShelfGridWidget* grid() const { return grid_; }
    ShelfBackButton* backButton() const { return back_; }
    ShelfMoreButton* moreButton() const { return more_; }
    bool showsPlaceholder() const;

    void showGroupMenu();
    void showBookMenu(BookPtr book, QPoint windowPos);
    void showCreateBookDialog();
    void showDissolveDialog();

private:
    void rebuild();
    std::function<void()> reloader() const;
    void pushAndReload(const QString& route);
    void dissolve();

    BookGroupLogic* logic_;
    ShelfBackButton* back_;
    ShelfMoreButton* more_;
    QStackedWidget* body_;
    ShelfGridWidget* grid_;
};

#pragma once

#include "pages/bookshelf/logics/book_group_logic.h"
#include "pages/bookshelf/widgets/shelf_books_page.h"

class ShelfBackButton;
class ShelfMoreButton;
class QStackedWidget;

// One group's books: the back button with the group's name and "更多操作" over the shelf grid,
// or "暂无书籍" when the group is empty. Books open in the editor; their menu is the root
// shelf's; the group menu adds renaming and dissolving the group.
class BookshelfGroupPage : public ShelfBooksPage {
    Q_OBJECT
public:
    BookshelfGroupPage(const QString& groupId, std::shared_ptr<ShelfPresenter> presenter,
                       QWidget* parent = nullptr);

    BookGroupLogic* logic() const { return logic_; }
    ShelfBackButton* backButton() const { return back_; }
    ShelfMoreButton* moreButton() const { return more_; }
    bool showsPlaceholder() const;

    void showGroupMenu();
    void showDissolveDialog();

protected:
    QString newBookGroupId() const override { return logic_->groupId(); }
    // The group's id, once the group is there.
    std::optional<QString> subPageArgument() const override;

private:
    void rebuild();
    void dissolve();

    BookGroupLogic* logic_;
    ShelfBackButton* back_;
    ShelfMoreButton* more_;
    QStackedWidget* body_;
};

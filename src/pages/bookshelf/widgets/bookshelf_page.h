#pragma once

#include "pages/bookshelf/logics/bookshelf_logic.h"
#include "pages/bookshelf/widgets/shelf_books_page.h"

class MouseHover;

// The root shelf: the header (title, trash link, unsynced tip, sync button, "更多操作") over the
// grid of books and groups. Its controller does the work; the page shows it and opens the dialogs.
class BookshelfPage : public ShelfBooksPage {
    Q_OBJECT
public:
    explicit BookshelfPage(std::shared_ptr<ShelfPresenter> presenter, QWidget* parent = nullptr);
    ~BookshelfPage() override;

    BookshelfLogic* logic() const { return logic_; }
    MouseHover* moreButton() const { return more_; }
    MouseHover* trashLink() const { return trash_; }

    void showMoreMenu();
    void showGroupMenu(GroupPtr group, QPoint windowPos);

protected:
    QString newBookGroupId() const override { return QString(); }
    std::optional<QString> subPageArgument() const override { return QString(); }

private:
    void rebuild();
    void openItem(const ShelfItem& item);

    BookshelfLogic* logic_;
    MouseHover* more_;
    MouseHover* trash_;
};

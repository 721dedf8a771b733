#pragma once

#include "pages/bookshelf/logics/shelf_books_logic.h"
#include "pages/bookshelf/logics/shelf_presenter.h"
#include "widget/custom_popover_menu.h"

#include <QList>
#include <QPoint>
#include <QWidget>

#include <functional>
#include <optional>

class ShelfGridWidget;

// The context menu of a book on a shelf page: edit, move, export, delete (after asking). The
// page gives what editing, moving (asking for the group), exporting and deleting do.
struct ShelfBookMenu {
    BookPtr book;
    std::function<void(BookPtr book)> edit;
    std::function<void(BookPtr book)> move;
    std::function<void(const BookEntity& book)> exportBook;
    std::function<void(BookPtr book)> remove;

    void show(OverlayHost& host, QPoint windowPos) const;

    static inline const QString deleteQuestion =
        QStringLiteral("是否确认删除书籍？在删除后，您仍然可以在恢复有效期内从回收站中恢复被删除的书籍。");
};

// The import file picker; the imported books land on the root shelf. Then `reload`.
void importBooksThenReload(std::function<void()> reload);

// What the root shelf and a group's page share: the grid of books, the book menu, "新建书籍",
// the common rows of "更多操作" and the sub-pages that reload the page when they are popped.
// The controller does the work; the presenter opens the dialogs of other screens.
class ShelfBooksPage : public QWidget {
    Q_OBJECT
public:
    ShelfGridWidget* grid() const { return grid_; }

    void showBookMenu(BookPtr book, QPoint windowPos);
    void showCreateBookDialog();

protected:
    // The page becomes the parent of `logic`.
    ShelfBooksPage(ShelfBooksLogic* logic, std::shared_ptr<ShelfPresenter> presenter, QWidget* parent);

    // Where "新建书籍" puts the book ("" = the root shelf).
    virtual QString newBookGroupId() const = 0;
    // What the sort and batch pages open with; nothing while they cannot open.
    virtual std::optional<QString> subPageArgument() const = 0;

    ShelfBooksLogic* booksLogic() const { return logic_; }
    const std::shared_ptr<ShelfPresenter>& presenter() const { return presenter_; }
    // The window's overlay, from the presenter; null without a window.
    OverlayHost* host() const { return presenter_->host(); }
    // Reloads the controller while it is there.
    std::function<void()> reloader() const;
    // Pushes onto the shelf navigator; popping the page reloads this one.
    void pushAndReload(const QString& route, const QString& argument = {});
    void openBook(const QString& bookId);
    // "新建书籍", "作品排序", "批量操作", "导入书籍", for the page to add its own rows to.
    QList<CustomPopoverMenuItem> moreMenuItems();
    // "更多操作" with `items`, attached under `target`.
    void showMoreMenu(QWidget* target, QList<CustomPopoverMenuItem> items);

private:
    // The fire-and-forget label of the controller's `method`.
    QString taskName(const char* method) const;

    ShelfBooksLogic* logic_;
    std::shared_ptr<ShelfPresenter> presenter_;
    ShelfGridWidget* grid_;
};

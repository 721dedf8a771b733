#pragma once

#include "base/async.h"
#include "pages/bookshelf/logics/bookshelf_logic.h"

#include <QPointer>

#include <QWidget>

#include <functional>

class ShelfGridWidget;

// The context menu of a book on a shelf page: edit, move, export, delete (after asking). The
// page gives what moving and deleting do and how it reloads.
struct ShelfBookMenu {
    BookPtr book;
    std::function<void()> reload;
    std::function<void(BookPtr book, QString groupId)> move;
    std::function<void(BookPtr book)> remove;

    void show(QPoint windowPos) const;

    static inline const QString deleteQuestion =
        QStringLiteral("是否确认删除书籍？在删除后，您仍然可以在恢复有效期内从回收站中恢复被删除的书籍。");
};

// The book menu of a page whose controller moves and deletes books (moveBook, deleteBook) and
// reloads through `reload`.
template <typename Logic>
void showShelfBookMenu(Logic* logic, BookPtr book, QPoint windowPos, std::function<void()> reload) {
    QPointer<Logic> held(logic);
    ShelfBookMenu menu;
    menu.book = std::move(book);
    menu.reload = std::move(reload);
    menu.move = [held](BookPtr b, QString groupId) {
        if (held)
            fireAndForget(held->moveBook(std::move(b), std::move(groupId)), QStringLiteral("shelf moveBook"));
    };
    menu.remove = [held](BookPtr b) {
        if (held)
            fireAndForget(held->deleteBook(std::move(b)), QStringLiteral("shelf deleteBook"));
    };
    menu.show(windowPos);
}

// The import file picker; the imported books land on the root shelf. Then `reload`.
void importBooksThenReload(std::function<void()> reload);

// "修改分组名称": the callback gets the trimmed, non-empty name.
void showRenameGroupDialog(const QString& current, std::function<void(const QString&)> rename);

class ShelfCell;
class MouseHover;

// The root shelf: the header (title, trash link, unsynced tip, sync button, "更多操作") over the
// grid of books and groups. Its controller does the work; the page shows it and opens the dialogs.
class BookshelfPage : public QWidget {
    Q_OBJECT
public:
    explicit BookshelfPage(QWidget* parent = nullptr);
    ~BookshelfPage() override;

    BookshelfLogic* logic() const { return logic_; }
    ShelfGridWidget* grid() const { return grid_; }
    MouseHover* moreButton() const { return more_; }
    MouseHover* trashLink() const { return trash_; }

    // Opens the export dialog of a book; the editor screen's export dialog installs itself here.
    using ExportPresenter = std::function<void(const BookEntity& book)>;
    static void setExportPresenter(ExportPresenter presenter);

    void showMoreMenu();
    void showBookMenu(BookPtr book, QPoint windowPos);
    void showGroupMenu(GroupPtr group, QPoint windowPos);
    void showCreateBookDialog();

private:
    void rebuild();
    // Reloads the shelf when the page is still there.
    std::function<void()> reloader() const;
    void openItem(const ShelfItem& item);
    void pushAndReload(const QString& route, const QString& argument = {});

    BookshelfLogic* logic_;
    ShelfGridWidget* grid_;
    MouseHover* more_;
    MouseHover* trash_;
};

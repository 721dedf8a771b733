#pragma once

#include "pages/bookshelf/logics/bookshelf_logic.h"

#include <QWidget>

#include <functional>

class ShelfGridWidget;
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

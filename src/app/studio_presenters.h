#pragma once

#include "pages/book/widgets/book_editor_presenter.h"
#include "pages/bookshelf/dialogs/bookshelf_presenter.h"

#include <QList>

#include <memory>

class MainPagePresenter;
class OverlayHost;
class QWidget;

// The studio's presenters for what one screen opens of another: only the window's composition
// knows every screen, and hands these to the pages it builds.

// The shelf's way to the editor's export and conflict list: through the editor's own openers.
class StudioShelfPresenter : public BookshelfPresenter {
public:
    // `host`: the window's overlay, shared with the editor's openers it uses.
    explicit StudioShelfPresenter(OverlayHost* host);

    void exportBook(const BookEntity& book) override;
    void openConflictList() override;

private:
    std::shared_ptr<BookEditorDialogPresenter> editor_;
};

// The editor's way to the main window's login and the shelf's book form (the shelf's own opener).
class StudioEditorPresenter : public BookEditorPresenter {
public:
    // `host`: the window's overlay, shared with the shelf's opener it uses.
    explicit StudioEditorPresenter(OverlayHost* host);

    void openLogin() override;
    void editBookInfo(const BookEntity& book, std::function<void()> onSaved) override;

private:
    std::shared_ptr<ShelfPresenter> shelf_;
};

namespace StudioPages {
// The main page's tab pages in the order of its entries: the bookshelf, the statistics and the
// writing rooms; their dialogs show on the window of `dialogs`.
QList<QWidget*> mainTabs(const std::shared_ptr<MainPagePresenter>& dialogs);
} // namespace StudioPages

/*
 * Hosts the bookshelf's pages in one navigator, which fills the widget and gets a builder that
 * turns a route name and its argument into a page.
 */
#include "pages/bookshelf/widgets/bookshelf_container_page.h"

#include "pages/bookshelf/widgets/bookshelf_batch_edit_page.h"
#include "pages/bookshelf/widgets/bookshelf_group_page.h"
#include "pages/bookshelf/widgets/bookshelf_navigator.h"
#include "pages/bookshelf/widgets/bookshelf_page.h"
#include "pages/bookshelf/widgets/bookshelf_sort_page.h"
#include "pages/bookshelf/widgets/bookshelf_trash_page.h"

#include <QVBoxLayout>

// The page is returned without a parent, so the caller has to take ownership. The argument is the
// group id for the batch page and is ignored by the trash and the shelf.
QWidget* BookshelfContainerPage::buildRoute(const QString& name, const QString& argument,
                                            const std::shared_ptr<ShelfPresenter>& presenter) {
    if (name == QLatin1String("/bookGroup"))
        return new BookshelfGroupPage(argument, presenter);
    if (name == QLatin1String("/bookSort"))
        return new BookshelfSortPage(argument);
    if (name == QLatin1String("/bookBatchEdit"))
        return new BookshelfBatchEditPage(argument, presenter);
    if (name == QLatin1String("/bookTrash"))
        return new BookshelfTrashPage(presenter);
    // Any other name, an empty one included, ends at the shelf.
    return new BookshelfPage(presenter);
}

BookshelfContainerPage::BookshelfContainerPage(std::shared_ptr<ShelfPresenter> presenter, QWidget* parent)
    : QWidget(parent)
    , navigator_(new BookshelfNavigator(
          [presenter = std::move(presenter)](const QString& name, const QString& argument) {
              // The builder owns a share of the presenter, so pages built later still get it.
              return buildRoute(name, argument, presenter);
          })) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(navigator_);
}

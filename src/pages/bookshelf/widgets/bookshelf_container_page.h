#pragma once

#include "pages/bookshelf/logics/shelf_presenter.h"

#include <QWidget>

#include <memory>

class BookshelfNavigator;

// The bookshelf tab: a navigator of its own, so that the shelf's pages replace one another inside
// the tab. It lives as long as the main window, and its stack survives tab switches. The pages it
// builds open other screens' dialogs through its presenter.
class BookshelfContainerPage : public QWidget {
    Q_OBJECT
public:
    explicit BookshelfContainerPage(std::shared_ptr<ShelfPresenter> presenter, QWidget* parent = nullptr);
    BookshelfNavigator* navigator() const { return navigator_; }

    // The route table: names are compared exactly, first match wins; any other name gives a root
    // shelf page.
    static QWidget* buildRoute(const QString& name, const QString& argument,
                               const std::shared_ptr<ShelfPresenter>& presenter);

private:
    BookshelfNavigator* navigator_;
};

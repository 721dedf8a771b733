#pragma once

#include "pages/bookshelf/widgets/shelf_presenter.h"

#include <QWidget>

class BookshelfNavigator;

// The bookshelf tab: a navigator of its own, so that the shelf's pages replace one another inside
// the tab. It lives as long as the main window, and its stack survives tab switches. The pages it
// builds open other screens' dialogs through its presenter (the studio's unless one is given).
class BookshelfContainerPage : public QWidget {
    Q_OBJECT
public:
    explicit BookshelfContainerPage(QWidget* parent = nullptr);
    explicit BookshelfContainerPage(ShelfPresenter presenter, QWidget* parent = nullptr);
    BookshelfNavigator* navigator() const { return navigator_; }

    // The route table: names are compared exactly, first match wins; any other name gives a root
    // shelf page.
    static QWidget* buildRoute(const QString& name, const QString& argument,
                               const ShelfPresenter& presenter = ShelfPresenter::studio());

private:
    BookshelfNavigator* navigator_;
};

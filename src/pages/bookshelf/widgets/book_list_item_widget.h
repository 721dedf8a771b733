#pragma once

#include "pages/bookshelf/dialogs/book_cover.h"
#include "pages/bookshelf/logics/bookshelf_logic.h"

#include <QWidget>

// The cover tile of a shelf item: a book's cover, or for a group a dark tile holding the covers
// of its first four books in two columns. Corners of 9 px; in the dark theme the whole tile at
// 85 % opacity.
class BookListItemWidget : public QWidget {
    Q_OBJECT
public:
    explicit BookListItemWidget(ShelfItem item, QWidget* parent = nullptr);
    const ShelfItem& item() const { return item_; }

    static constexpr QRgb groupGround = 0xFF22252B;
    static constexpr qreal radius = 9;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    ShelfItem item_;
    QList<BookCoverSource*> sources_;
};

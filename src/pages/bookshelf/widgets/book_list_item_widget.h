#pragma once

#include "pages/bookshelf/logics/bookshelf_logic.h"

#include <QImage>
#include <QWidget>

class CachedImage;

// Paints a book cover into a box: the image scaled to cover it and, for a book without its own
// cover, the title in columns from the left and the author with " 著" from the right.
struct BookCoverPainter {
    QString title;
    QString author;
    int titlePx = 11;
    int authorPx = 8;
    qreal columnHeight = 0;
    bool paintText = false;

    // The default cover, scaled down to cover a box of this size at this pixel ratio.
    static QImage defaultCover(const QSizeF& box, qreal devicePixelRatio);
    static void drawCovered(QPainter& painter, const QRectF& box, const QImage& image);
    void paint(QPainter& painter, const QRectF& box, const QImage& image) const;
};

// Where one book's cover image comes from, kept current as the image host answers.
class BookCoverSource : public QObject {
    Q_OBJECT
public:
    // `shown`: the largest size the cover is painted at, which a picture from the image host is
    // decoded to.
    BookCoverSource(const QString& cover, const QSizeF& shown, QWidget* owner);
    // The image to paint now: the file, the loaded web image, else the default cover.
    QImage image() const;

Q_SIGNALS:
    void updated();

private:
    QImage file_;
    CachedImage* web_ = nullptr;
};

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

#pragma once

#include <QImage>
#include <QObject>
#include <QSizeF>
#include <QString>
#include <qcoro/qcorotask.h>

class CachedImage;
class QPainter;
class QWidget;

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

// Where one book's cover image comes from, kept current as its file is read or the image host
// answers. The file the book form kept is looked up and read off the UI thread; until it is read,
// and when it is no picture, the default cover shows; when there is no such file, the cover is a
// path on the image host.
class BookCoverSource : public QObject {
    Q_OBJECT
public:
    // `shown`: the largest size the cover is painted at, which its picture is decoded to.
    BookCoverSource(const QString& cover, const QSizeF& shown, QWidget* owner);
    // The image to paint now: the file, the loaded web image, else a null image (the default cover).
    QImage image() const;

Q_SIGNALS:
    void updated();

private:
    QCoro::Task<> readFile(QSize box);
    void showWeb();

    QString cover_;
    QSizeF shown_;
    QImage file_;
    CachedImage* web_ = nullptr;
};

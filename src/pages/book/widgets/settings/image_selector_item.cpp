/*
 * Shows background pictures as a grid of rounded thumbnails under a caption and reports taps, adds
 * and deletes through the callbacks in its parameters. Parameters arrive whole, through the
 * constructor or setParams, and the pictures not yet in the process-wide thumbnail cache are then
 * decoded. Painting, mouse hits and accessible names share one cell geometry, so they agree on
 * where a cell is. A tap does not move the selection here: the ring follows the selectedIndex of
 * the next setParams.
 */
#include "pages/book/widgets/settings/image_selector_item.h"

#include "appearance/accent_color.h"

#include "appearance/theme_util.h"
#include "base/async.h"
#include "base/file_util.h"
#include "base/image_util.h"
#include "pages/book/widgets/settings/selector_parts.h"

#include <QFontMetricsF>
#include <QHash>
#include <QImageReader>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>
#include <qcoro/qcorofuture.h>

#include <cmath>

namespace {
constexpr double ringWidth = 1.5;
// Thumbnails are decoded at most this wide: enough for a cell on a high-density screen.
constexpr int thumbWidth = 240;

// Thumbnails by asset path or absolute file path. Own backgrounds are never rewritten (each has
// its own time-stamped name), so an entry stays right for the life of the process.
QHash<QString, QImage>& thumbnails() {
    static QHash<QString, QImage> cache;
    return cache;
}

// The size is asked for first so that a large picture is shrunk while decoding: 1200×800 comes out
// as 240×160, and a 4800×10 strip as 240×1 rather than height 0. An unknown size has width -1 and
// skips the scaling; a failed read gives a null image.
QImage decodeThumb(const QString& path) {
    QImageReader reader(path);
    reader.setAutoTransform(true);
    const QSize size = reader.size();
    if (size.width() > thumbWidth)
        reader.setScaledSize(QSize(thumbWidth, std::max(1, size.height() * thumbWidth / size.width())));
    return reader.read();
}

// The file to open, which is also the cache key. An own path with no file gives an empty key,
// which loadImages skips and cellImage turns into a null picture.
QString cacheKey(bool own, const QString& path) {
    if (!own)
        return ImageUtil::resourcePath(path);
    const auto file = FileUtil::getFileFromSandBox(path);
    return file ? *file : QString();
}

QImage addCellImage() {
    static const QImage tinted = [] {
        const QImage source(
            ImageUtil::resourcePath(QStringLiteral("assets/images/book/book_bg_selector_add.png")));
        if (source.isNull())
            return QImage();
        QImage out = source.convertToFormat(QImage::Format_ARGB32_Premultiplied);
        QPainter p(&out);
        // SourceIn keeps the picture's alpha and replaces its colours, so the fill tints only the
        // drawn shape.
        p.setCompositionMode(QPainter::CompositionMode_SourceIn);
        p.fillRect(out.rect(), accentColor());
        return out;
    }();
    return tinted;
}
} // namespace

ImageSelectorItem::ImageSelectorItem(Params params, QWidget* parent)
    : QWidget(parent)
    , params_(std::move(params)) {
    // Without tracking, moves arrive only while a button is held and the cursor would not change
    // on hover.
    setMouseTracking(true);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    loadImages();
    nameCells();
}

void ImageSelectorItem::setParams(Params params) {
    params_ = std::move(params);
    loadImages();
    // A longer title or one more row of cells changes the height, so the layout has to ask again.
    updateGeometry();
    update();
    // Needed besides resizeEvent: a new list of the same height brings no resize.
    nameCells();
}

void ImageSelectorItem::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    nameCells();
}

void ImageSelectorItem::nameCells() {
    setAccessibleDescription(params_.title);
    const QString picture = params_.ownImages ? QStringLiteral("自定义背景") : QStringLiteral("背景");
    QList<std::pair<QRect, QString>> cells;
    const int count = cellCount(params_.ownImages, int(params_.images.size()));
    for (int i = 0; i < count; ++i)
        cells.append({cellRect(i).toAlignedRect(),
                      isAddCell(params_.ownImages, i)
                          ? QStringLiteral("添加背景图片")
                          : picture + QString::number(imageIndexOfCell(params_.ownImages, i) + 1)});
    cellNames_.place(cells);
}

// Built-in pictures are decoded at once, own ones on a worker thread. A failed decode is cached as
// a null image and not tried again; a path with no file leaves no entry, so a later setParams
// looks it up anew.
void ImageSelectorItem::loadImages() {
    for (const QString& path : params_.images) {
        const QString key = cacheKey(params_.ownImages, path);
        if (key.isEmpty() || thumbnails().contains(key))
            continue;
        if (!params_.ownImages) {
            thumbnails().insert(key, decodeThumb(key)); // small compiled-in assets
            continue;
        }
        // Taken back when the load ends, so isSettled also waits for loads begun for an earlier
        // list.
        ++pending_;
        QPointer<ImageSelectorItem> self(this);
        // The values are parameters, not captures: a coroutine keeps its parameters across the
        // await, while captures would go with the lambda at the end of this loop pass.
        auto run = [](QPointer<ImageSelectorItem> self, QString key) -> QCoro::Task<> {
            // Not co_await QtConcurrent::run([captures] {...}): see the note in base/async.h.
            auto work = QtConcurrent::run([key] { return decodeThumb(key); });
            QImage thumb = co_await work;
            // Kept even when the row has gone: the next row shows it at once.
            thumbnails().insert(key, std::move(thumb));
            if (!self)
                co_return;
            --self->pending_;
            self->update();
        };
        auto task = run(self, key);
        fireAndForget(std::move(task), QStringLiteral("ImageSelectorItem.load"));
    }
}

// Four columns share the width less three gaps: 210 gives (210 - 30) / 4 = 45 by 30. Under 30 px
// the cell width stays 0 instead of turning negative.
QSizeF ImageSelectorItem::cellSize(double width) const {
    const double w = std::max(0.0, (width - (columns - 1) * gap) / columns);
    return {w, w / 1.5};
}

// At width 210, position 5 is row 1, column 1: x 55, and 40 px below the grid's top. A position
// out of range gives a null rectangle.
QRectF ImageSelectorItem::cellRect(int position) const {
    if (position < 0 || position >= cellCount(params_.ownImages, int(params_.images.size())))
        return {};
    const QSizeF cell = cellSize(width());
    const int row = position / columns, col = position % columns;
    const double top = SelectorTitle::gridTop(font(), params_.title, width());
    return {col * (cell.width() + gap), top + row * (cell.height() + gap), cell.width(), cell.height()};
}

QImage ImageSelectorItem::cellImage(int position) const {
    if (isAddCell(params_.ownImages, position))
        return addCellImage();
    const int index = imageIndexOfCell(params_.ownImages, position);
    if (index < 0 || index >= params_.images.size())
        return {};
    const QString key = cacheKey(params_.ownImages, params_.images[index]);
    return key.isEmpty() ? QImage() : thumbnails().value(key);
}

int ImageSelectorItem::heightForWidth(int width) const {
    const int count = cellCount(params_.ownImages, int(params_.images.size()));
    // Rounded up: 9 cells take 3 rows, which at width 210 is 3 * 30 + 2 * 10 = 110 px.
    const int rows = (count + columns - 1) / columns;
    const QSizeF cell = cellSize(width);
    const double grid = rows <= 0 ? 0 : rows * cell.height() + (rows - 1) * gap;
    const double top = SelectorTitle::gridTop(font(), params_.title, width);
    // The selection ring reaches ringWidth beyond its cell, so the last row needs that much room
    // below it.
    return int(std::ceil(top + grid + ringWidth)) + 1;
}

QSize ImageSelectorItem::sizeHint() const {
    const int w = width() > 0 ? width() : 210;
    return {w, heightForWidth(w)};
}

int ImageSelectorItem::cellAt(QPointF pos) const {
    const int count = cellCount(params_.ownImages, int(params_.images.size()));
    for (int i = 0; i < count; ++i)
        if (cellRect(i).contains(pos))
            return i;
    return -1;
}

void ImageSelectorItem::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    SelectorTitle::paint(p, font(), params_.title, width(), params_.config);

    const int count = cellCount(params_.ownImages, int(params_.images.size()));
    for (int i = 0; i < count; ++i) {
        const QRectF cell = cellRect(i);
        const QImage image = cellImage(i);
        if (isAddCell(params_.ownImages, i)) {
            if (!image.isNull())
                p.drawImage(cell, image);
            continue;
        }
        QPainterPath clip;
        clip.addRoundedRect(cell, 5, 5);
        if (!image.isNull()) {
            // Scaled to cover the cell, centred.
            const double scale = std::max(cell.width() / image.width(), cell.height() / image.height());
            // The visible part in picture pixels: a 240×240 thumbnail in a 45×30 cell has scale
            // 0.1875, so 240×160 of it shows, starting 40 px down.
            const QSizeF shown(cell.width() / scale, cell.height() / scale);
            const QRectF source((image.width() - shown.width()) / 2, (image.height() - shown.height()) / 2,
                                shown.width(), shown.height());
            p.save();
            p.setClipPath(clip);
            p.drawImage(cell, image, source);
            p.restore();
        } else {
            // Nothing to show (loading, or the file has gone): the cell's outline keeps it findable.
            p.setPen(QPen(ThemeUtil::placeholderColor(), 0.5));
            p.setBrush(Qt::NoBrush);
            p.drawPath(clip);
        }
        // A selectedIndex of -1 rings nothing: the add cell's image index is -1 too, but it has
        // already left this pass.
        if (imageIndexOfCell(params_.ownImages, i) == params_.selectedIndex) {
            p.setPen(QPen(accentColor(), ringWidth));
            p.setBrush(Qt::NoBrush);
            const double o = ringWidth / 2;
            p.drawRoundedRect(cell.adjusted(-o, -o, o, o), 5 + o, 5 + o);
        }
    }
}

void ImageSelectorItem::mouseMoveEvent(QMouseEvent* event) {
    setCursor(cellAt(event->position()) >= 0 ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

void ImageSelectorItem::mousePressEvent(QMouseEvent* event) {
    pressPos_ = event->position();
    pressed_ = event->button();
}

// The cell under the press counts, and only when the button released is the one last pressed.
void ImageSelectorItem::mouseReleaseEvent(QMouseEvent* event) {
    const Qt::MouseButton button = pressed_;
    pressed_ = Qt::NoButton;
    if (button != event->button())
        return;
    const int position = cellAt(pressPos_);
    if (position < 0)
        return;
    // Copies: a callback may change the settings, which hands this item new parameters.
    const Params params = params_;
    const bool add = isAddCell(params.ownImages, position);
    const int index = imageIndexOfCell(params.ownImages, position);
    if (button == Qt::LeftButton) {
        if (add) {
            if (params.onAdd)
                params.onAdd();
        } else if (params.onTap) {
            params.onTap(index);
        }
        return;
    }
    if (button != Qt::RightButton || !params.ownImages || add)
        return;
    showSelectorDeleteMenu(this, pressPos_, QStringLiteral("删除图片"), params.onDelete, index);
}

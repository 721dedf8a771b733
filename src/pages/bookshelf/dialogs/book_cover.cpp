/*
 * Draws covers and finds their images. BookCoverPainter fills a box with whatever image it is
 * handed and falls back to a shared, scaled default cover when that image is null. BookCoverSource
 * supplies the image: it tries the picture cache, then a background file read, then the image
 * host, and emits updated() when an answer arrives later. A widget connects updated() to its
 * repaint and calls image() while painting.
 */
#include "pages/bookshelf/dialogs/book_cover.h"

#include "base/async.h"
#include "base/image_util.h"
#include "config/constant_config.h"
#include "pages/bookshelf/logics/book_tile_rules.h"
#include "services/images/local_image_loader.h"
#include "widget/cached_image.h"
#include "widget/pixel_font.h"
#include "widget/vertical_text.h"

#include <QPainter>
#include <QPointer>

#include <algorithm>
#include <cmath>
#include <vector>

// Looks for a copy made for the same pixel size before loading the resource. The list is static
// and unlocked, so calls must stay on one thread.
QImage BookCoverPainter::defaultCover(const QSizeF& box, qreal devicePixelRatio) {
    // Tiles show the 300x400 picture at about a third of its size: only copies at the sizes it is
    // painted (the shelf's tiles, the edit dialog's preview) are kept, and the full picture is let
    // go once scaled.
    struct Scaled {
        QSizeF pixels;
        QImage image;
    };
    static std::vector<Scaled> kept;
    const QSizeF pixels = box * devicePixelRatio;
    const auto found =
        std::find_if(kept.begin(), kept.end(), [&](const Scaled& s) { return s.pixels == pixels; });
    if (found != kept.end())
        return found->image;
    const QImage full(ImageUtil::resourcePath(ConstantConfig::defaultCover));
    // Neither a missing resource nor an empty box is cached. A null result is then skipped by
    // drawCovered.
    if (full.isNull() || pixels.isEmpty())
        return full;
    // Expanding covers both sides: a 300x400 picture for 100x120 pixels becomes 100x133, not
    // 90x120.
    const QSize size = QSizeF(full.size()).scaled(pixels, Qt::KeepAspectRatioByExpanding).toSize();
    // The picture is only ever scaled down here; for a larger box the full one is kept and
    // drawImage stretches it.
    QImage image = size.width() < full.width()
                       ? full.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                       : full;
    // At most four sizes stay; the one added first goes, even if it was used recently.
    if (kept.size() >= 4)
        kept.erase(kept.begin());
    kept.push_back({pixels, image});
    return image;
}

void BookCoverPainter::drawCovered(QPainter& painter, const QRectF& box, const QImage& image) {
    if (image.isNull() || box.isEmpty())
        return;
    // A 300x400 image in a 100x100 box is drawn 100x133.3, centred, so about 16.7 is cut off at
    // the top and at the bottom.
    const QSizeF size = QSizeF(image.size()).scaled(box.size(), Qt::KeepAspectRatioByExpanding);
    const QRectF target(box.center().x() - size.width() / 2, box.center().y() - size.height() / 2,
                        size.width(), size.height());
    painter.save();
    // Intersecting keeps a clip the caller has already set, such as the rounded corners of the
    // edit dialog's cover.
    painter.setClipRect(box, Qt::IntersectClip);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(target, image);
    painter.restore();
}

void BookCoverPainter::paint(QPainter& painter, const QRectF& box, const QImage& image) const {
    const qreal ratio = painter.device() ? painter.device()->devicePixelRatio() : 1.0;
    drawCovered(painter, box, image.isNull() ? defaultCover(box.size(), ratio) : image);
    // The text depends on this flag alone, not on whether the default cover was used.
    if (!paintText)
        return;
    VerticalText name;
    name.text = title;
    name.columnHeight = columnHeight;
    name.font = pixelFont(titlePx, QFont::DemiBold);
    name.letterSpacing = 5;
    name.direction = Qt::LeftToRight;
    // 24 is the 12 margin on both sides, the same 12 the columns start from.
    name.maxWidth = box.width() - 24;
    name.paint(painter, box.topLeft() + QPointF(12, 10));
    VerticalText by;
    by.text = author + QStringLiteral(" 著");
    by.columnHeight = columnHeight;
    by.font = pixelFont(authorPx);
    by.letterSpacing = 5;
    by.direction = Qt::RightToLeft;
    by.maxWidth = box.width() - 24;
    by.paint(painter, QPointF(box.right() - 12, box.top() + 10));
}

BookCoverSource::BookCoverSource(const QString& cover, const QSizeF& shown, QWidget* owner)
    : QObject(owner)
    , cover_(cover)
    , shown_(shown) {
    // With no cover, image() stays null and updated() is never emitted.
    if (cover.isEmpty())
        return;
    if (!BookTileRules::isLocalCoverForm(cover)) {
        showWeb();
        return;
    }
    // A shelf is built anew on every reload: a cover read before is painted at once.
    const QSizeF pixels = shown * (owner ? owner->devicePixelRatioF() : 1.0);
    // Rounded up so the decoded picture is not smaller than the painted area: 100x133.5 at ratio
    // 1.5 asks for 150x201.
    const QSize box(int(std::ceil(pixels.width())), int(std::ceil(pixels.height())));
    file_ = LocalImageLoader::cached(cover, box);
    if (file_.isNull()) {
        auto task = readFile(box);
        fireAndForget(std::move(task), QStringLiteral("BookCoverSource.readFile"));
    }
}

// The object may be deleted while the read is awaited, so after the co_await members are reached
// only through the guarded pointer.
QCoro::Task<> BookCoverSource::readFile(QSize box) {
    QPointer<BookCoverSource> self(this);
    // The lookup in the sandbox touches the disk too, so it runs on the worker with the read.
    LocalImageLoader::Locate locate = [cover = cover_]() -> std::optional<QString> {
        const auto source = BookTileRules::coverSource(cover);
        if (source.kind != BookTileRules::CoverSource::Kind::file)
            return std::nullopt;
        return source.path;
    };
    auto load = LocalImageLoader::load(std::move(locate), box, Qt::KeepAspectRatioByExpanding, false, cover_);
    const LocalImageLoader::Picture picture = co_await std::move(load);
    if (!self)
        co_return;
    // Only a missing file leads to the image host. A file that is found but gives a null image
    // still emits updated() and leaves the default cover showing.
    if (!picture.found) {
        self->showWeb();
        co_return;
    }
    self->file_ = picture.image;
    Q_EMIT self->updated();
}

// Needs a widget as parent; without one no web image is requested.
void BookCoverSource::showWeb() {
    auto* owner = qobject_cast<QWidget*>(parent());
    if (!owner)
        return;
    web_ = new CachedImage(cover_, owner);
    web_->setImageSize(shown_.width(), shown_.height());
    // Hidden explicitly, or it would appear along with its parent; only its image is used, drawn
    // by the painter.
    web_->hide();
    connect(web_, &CachedImage::imageLoaded, this, &BookCoverSource::updated);
}

QImage BookCoverSource::image() const {
    if (!file_.isNull())
        return file_;
    if (web_ && web_->hasImage())
        return web_->image();
    return {};
}

#include "pages/bookshelf/dialogs/book_cover.h"

#include "base/image_util.h"
#include "config/constant_config.h"
#include "pages/bookshelf/logics/book_tile_rules.h"
#include "widget/cached_image.h"
#include "widget/vertical_text.h"

#include <QPainter>

#include <algorithm>
#include <vector>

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
    if (full.isNull() || pixels.isEmpty())
        return full;
    const QSize size = QSizeF(full.size()).scaled(pixels, Qt::KeepAspectRatioByExpanding).toSize();
    QImage image = size.width() < full.width()
                       ? full.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                       : full;
    if (kept.size() >= 4)
        kept.erase(kept.begin());
    kept.push_back({pixels, image});
    return image;
}

void BookCoverPainter::drawCovered(QPainter& painter, const QRectF& box, const QImage& image) {
    if (image.isNull() || box.isEmpty())
        return;
    const QSizeF size = QSizeF(image.size()).scaled(box.size(), Qt::KeepAspectRatioByExpanding);
    const QRectF target(box.center().x() - size.width() / 2, box.center().y() - size.height() / 2,
                        size.width(), size.height());
    painter.save();
    painter.setClipRect(box, Qt::IntersectClip);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(target, image);
    painter.restore();
}

void BookCoverPainter::paint(QPainter& painter, const QRectF& box, const QImage& image) const {
    const qreal ratio = painter.device() ? painter.device()->devicePixelRatio() : 1.0;
    drawCovered(painter, box, image.isNull() ? defaultCover(box.size(), ratio) : image);
    if (!paintText)
        return;
    VerticalText name;
    name.text = title;
    name.columnHeight = columnHeight;
    name.font.setPixelSize(titlePx);
    name.font.setWeight(QFont::DemiBold);
    name.letterSpacing = 5;
    name.direction = Qt::LeftToRight;
    name.maxWidth = box.width() - 24;
    name.paint(painter, box.topLeft() + QPointF(12, 10));
    VerticalText by;
    by.text = author + QStringLiteral(" 著");
    by.columnHeight = columnHeight;
    by.font.setPixelSize(authorPx);
    by.font.setWeight(QFont::Normal);
    by.letterSpacing = 5;
    by.direction = Qt::RightToLeft;
    by.maxWidth = box.width() - 24;
    by.paint(painter, QPointF(box.right() - 12, box.top() + 10));
}

BookCoverSource::BookCoverSource(const QString& cover, const QSizeF& shown, QWidget* owner)
    : QObject(owner) {
    const auto source = BookTileRules::coverSource(cover);
    if (source.kind == BookTileRules::CoverSource::Kind::file) {
        file_ = QImage(source.path);
    } else if (source.kind == BookTileRules::CoverSource::Kind::web) {
        web_ = new CachedImage(source.path, owner);
        web_->setImageSize(shown.width(), shown.height());
        web_->hide();
        connect(web_, &CachedImage::imageLoaded, this, &BookCoverSource::updated);
    }
}

QImage BookCoverSource::image() const {
    if (!file_.isNull())
        return file_;
    if (web_ && web_->hasImage())
        return web_->image();
    return {};
}

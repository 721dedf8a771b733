/*
 * Shows a picture found by path, with a placeholder widget or the logo standing in while there is
 * none. A change of path or decode size goes through restart(), which takes the picture from the
 * loader's cache or queues load(); the result arrives in deliver(). Each restart raises
 * generation_, and late work carrying an older number is dropped. Painting reads only the current
 * state, so it is correct at any point of this sequence.
 */
#include "widget/cached_image.h"

#include "services/images/remote_image_loader.h"

#include <QPainter>
#include <QPointer>

#include <cmath>

namespace {
// Places the image centred on the box. A 200x100 image in a 100x100 box becomes 100x50 at (0, 25)
// with contain, and 200x100 at (-50, 0) with cover. An empty image gets the whole box, as it has
// no ratio to keep.
QRectF fitted(const QSizeF& image, const QRectF& box, CachedImage::Fit fit) {
    if (fit == CachedImage::Fit::fill || image.isEmpty())
        return box;
    QSizeF s = image.scaled(box.size(), fit == CachedImage::Fit::contain ? Qt::KeepAspectRatio
                                                                         : Qt::KeepAspectRatioByExpanding);
    return {box.center().x() - s.width() / 2, box.center().y() - s.height() / 2, s.width(), s.height()};
}
} // namespace

CachedImage::CachedImage(const QString& path, QWidget* parent)
    : QWidget(parent)
    , logo_(QStringLiteral(":/assets/images/common/logo.png")) {
    setPath(path);
}

void CachedImage::setImageSize(std::optional<qreal> width, std::optional<qreal> height) {
    const QSize before = decodeBox();
    width_ = width;
    height_ = height;
    updateGeometry();
    // Restarting drops the current picture, so it happens only when the decode size really
    // changes: at pixel ratio 1, widths 40.2 and 40.8 both decode at 41.
    if (!path_.isEmpty() && decodeBox() != before)
        restart();
    update();
}

void CachedImage::setFit(Fit fit) {
    fit_ = fit;
    update();
}

void CachedImage::setPlaceholder(QWidget* placeholder) {
    delete placeholder_;
    placeholder_ = placeholder;
    if (placeholder_) {
        // setParent hides a widget, so updatePlaceholder() below has to show it again.
        placeholder_->setParent(this);
        placeholder_->setGeometry(rect());
    }
    updatePlaceholder();
}

void CachedImage::setPath(const QString& path) {
    path_ = path;
    restart();
}

void CachedImage::restart() {
    // Invalidates both a queued load and a fetch under way for the previous path or size.
    ++generation_;
    image_ = QImage();
    if (!path_.isEmpty()) {
        if (const QImage cached = RemoteImageLoader::cached(RemoteImageLoader::urlFor(path_), decodeBox());
            !cached.isNull()) {
            // A cache hit here sets the picture without emitting imageLoaded; callers check
            // hasImage().
            image_ = cached;
        } else {
            // Later, not now: the owner sets the size it shows the picture at after creating it.
            const quint64 generation = generation_;
            QMetaObject::invokeMethod(
                this,
                [this, generation] {
                    // Two restarts before the event loop runs queue two calls, and only the newer
                    // one loads.
                    if (generation == generation_)
                        load(generation);
                },
                Qt::QueuedConnection);
        }
    }
    updatePlaceholder();
    update();
}

// Size to decode at, in device pixels. A single given side stands for both: width 40 at pixel
// ratio 1.5 gives 60x60. With neither side given, the default edge is used without scaling.
QSize CachedImage::decodeBox() const {
    if (!width_ && !height_)
        return {defaultEdge, defaultEdge};
    const QSizeF shown(width_.value_or(height_.value_or(0)), height_.value_or(width_.value_or(0)));
    const QSizeF pixels = shown * devicePixelRatioF();
    return {int(std::ceil(pixels.width())), int(std::ceil(pixels.height()))};
}

bool CachedImage::showsLogo() const {
    return image_.isNull() && !placeholder_;
}

void CachedImage::load(quint64 generation) {
    const QUrl url = RemoteImageLoader::urlFor(path_);
    if (!url.isValid() || url.scheme().isEmpty()) {
        Q_EMIT imageFailed();
        return;
    }
    const QSize box = decodeBox();
    // Another image may have brought it meanwhile.
    if (const QImage cached = RemoteImageLoader::cached(url, box); !cached.isNull()) {
        deliver(cached);
        return;
    }
    const Qt::AspectRatioMode mode = width_ || height_ ? Qt::KeepAspectRatioByExpanding : Qt::KeepAspectRatio;
    QPointer<CachedImage> self(this);
    // The fetch may end after the widget is gone or has moved on to another path, hence the
    // guarded pointer and the generation check.
    RemoteImageLoader::load(url, box, mode, this, [self, generation](const QImage& image) {
        if (self && self->generation_ == generation)
            self->deliver(image);
    });
}

void CachedImage::deliver(const QImage& image) {
    if (image.isNull()) {
        Q_EMIT imageFailed();
        return;
    }
    image_ = image;
    updatePlaceholder();
    update();
    Q_EMIT imageLoaded();
}

void CachedImage::updatePlaceholder() {
    if (placeholder_)
        placeholder_->setVisible(image_.isNull());
}

QSize CachedImage::sizeHint() const {
    // The same one-side rule as decodeBox(), but in logical pixels.
    if (width_ || height_)
        return QSizeF(width_.value_or(height_.value_or(0)), height_.value_or(width_.value_or(0))).toSize();
    return logo_.size();
}

void CachedImage::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    if (!image_.isNull()) {
        p.setClipRect(rect());
        p.drawImage(fitted(image_.size(), rect(), fit_), image_);
        return;
    }
    if (placeholder_ || logo_.isNull())
        return;
    // Loading or failed with a path: the logo at its own size; no path: at the given size.
    if (!path_.isEmpty()) {
        const QRectF r(QPointF(0, 0), QSizeF(logo_.size()));
        p.drawImage(r.translated(QRectF(rect()).center() - r.center()), logo_);
    } else {
        p.drawImage(fitted(logo_.size(), rect(), fit_), logo_);
    }
}

void CachedImage::resizeEvent(QResizeEvent*) {
    if (placeholder_)
        placeholder_->setGeometry(rect());
}

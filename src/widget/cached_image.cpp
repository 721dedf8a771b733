#include "widget/cached_image.h"

#include "base/log_util.h"
#include "config/service_config.h"
#include "data/http/reply_limits.h"

#include <QCache>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPainter>
#include <QPointer>

namespace {
QString& baseOverride() {
    static QString base;
    return base;
}

QCache<QString, QImage>& cache() {
    // About 300 covers or avatars.
    static QCache<QString, QImage> images(300);
    return images;
}

// A cover or an avatar is well under a few megabytes; a host that streams without end must neither
// fill the memory nor keep the request open.
ReplyLimits imageLimits{16 * 1024 * 1024, 60'000};

QPointer<QNetworkAccessManager>& manager() {
    static QPointer<QNetworkAccessManager> m;
    return m;
}

QNetworkAccessManager* network() {
    if (!manager())
        manager() = new QNetworkAccessManager(qApp);
    return manager();
}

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
    width_ = width;
    height_ = height;
    updateGeometry();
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
        placeholder_->setParent(this);
        placeholder_->setGeometry(rect());
    }
    updatePlaceholder();
}

void CachedImage::setPath(const QString& path) {
    path_ = path;
    image_ = QImage();
    ++generation_;
    load();
    updatePlaceholder();
    update();
}

QUrl CachedImage::urlFor(const QString& path) {
    QString base = baseUrl();
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    QString relative = path;
    while (relative.startsWith(QLatin1Char('/')))
        relative.remove(0, 1);
    return QUrl(base + QLatin1Char('/') + relative);
}

void CachedImage::setBaseUrl(const QString& base) {
    baseOverride() = base;
}

QString CachedImage::baseUrl() {
    return baseOverride().isEmpty() ? ServiceConfig::imageHost() : baseOverride();
}

void CachedImage::clearCache() {
    cache().clear();
}

void CachedImage::setReplyLimits(qint64 maxBytes, int deadlineMs) {
    imageLimits = ReplyLimits{maxBytes, deadlineMs};
}

void CachedImage::setNetworkAccessManager(QNetworkAccessManager* m) {
    manager() = m;
}

bool CachedImage::showsLogo() const {
    return image_.isNull() && !placeholder_;
}

void CachedImage::load() {
    if (path_.isEmpty())
        return;
    const QUrl url = urlFor(path_);
    if (const QImage* cached = cache().object(url.toString())) {
        image_ = *cached;
        return;
    }
    if (!url.isValid() || url.scheme().isEmpty()) {
        Q_EMIT imageFailed();
        return;
    }
    QNetworkRequest request(url);
    request.setTransferTimeout(imageLimits.deadlineMs);
    QNetworkReply* reply = network()->get(request);
    limitReply(reply, imageLimits);
    const quint64 generation = generation_;
    QPointer<CachedImage> self(this);
    connect(reply, &QNetworkReply::finished, reply, [self, reply, generation, url] {
        reply->deleteLater();
        QImage image;
        if (reply->error() == QNetworkReply::NoError)
            image.loadFromData(reply->readAll());
        if (!image.isNull())
            cache().insert(url.toString(), new QImage(image));
        if (!self || self->generation_ != generation)
            return;
        if (image.isNull()) {
            LogUtil::d(QStringLiteral("image not loaded: ") + url.toString());
            Q_EMIT self->imageFailed();
            return;
        }
        self->image_ = image;
        self->updatePlaceholder();
        self->update();
        Q_EMIT self->imageLoaded();
    });
}

void CachedImage::updatePlaceholder() {
    if (placeholder_)
        placeholder_->setVisible(image_.isNull());
}

QSize CachedImage::sizeHint() const {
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

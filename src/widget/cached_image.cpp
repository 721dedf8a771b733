#include "widget/cached_image.h"

#include "base/address_mask.h"
#include "base/image_util.h"
#include "base/log_util.h"
#include "config/service_config.h"
#include "data/http/reply_limits.h"

#include <QCache>
#include <QFutureWatcher>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPainter>
#include <QPointer>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <cmath>

namespace {
QString& baseOverride() {
    static QString base;
    return base;
}

// Decoded pictures by address and decoded size, each costing its bytes.
QCache<QString, QImage>& cache() {
    static QCache<QString, QImage> images(CachedImage::cacheBytes);
    return images;
}

// A cover or an avatar is well under a few megabytes; a host that streams without end must neither
// fill the memory nor keep the request open.
ReplyLimits imageLimits{CachedImage::maxDownloadBytes, 60'000};

QPointer<QNetworkAccessManager>& manager() {
    static QPointer<QNetworkAccessManager> m;
    return m;
}

QNetworkAccessManager* network() {
    if (!manager())
        manager() = new QNetworkAccessManager(qApp);
    return manager();
}

// One picture decodes at a time: a page of huge pictures queues up instead of holding all their
// full-size buffers at once.
QThreadPool* decodePool() {
    static QPointer<QThreadPool> pool;
    if (!pool) {
        pool = new QThreadPool(qApp);
        pool->setMaxThreadCount(1);
    }
    return pool;
}

struct Decoded {
    QImage image;
    QString error;
};

QRectF fitted(const QSizeF& image, const QRectF& box, CachedImage::Fit fit) {
    if (fit == CachedImage::Fit::fill || image.isEmpty())
        return box;
    QSizeF s = image.scaled(box.size(), fit == CachedImage::Fit::contain ? Qt::KeepAspectRatio
                                                                         : Qt::KeepAspectRatioByExpanding);
    return {box.center().x() - s.width() / 2, box.center().y() - s.height() / 2, s.width(), s.height()};
}
} // namespace

// The loads under way, one per address and decoded size, with the images waiting for each: six
// members sharing an avatar make one request and one decode.
class CachedImageLoads {
public:
    static void request(CachedImage* image, quint64 generation);

private:
    struct Waiter {
        QPointer<CachedImage> image;
        quint64 generation = 0;
    };
    static QHash<QString, QList<Waiter>>& waiting() {
        static QHash<QString, QList<Waiter>> loads;
        return loads;
    }
    static void decode(const QString& key, const QUrl& url, QByteArray bytes, QSize box,
                       Qt::AspectRatioMode mode);
    static void finish(const QString& key, const QUrl& url, const Decoded& decoded);
};

void CachedImageLoads::request(CachedImage* image, quint64 generation) {
    const QString key = image->cacheKey();
    QList<Waiter>& list = waiting()[key];
    list.append({image, generation});
    if (list.size() > 1)
        return;
    const QUrl url = CachedImage::urlFor(image->path_);
    const QSize box = image->decodeBox();
    const Qt::AspectRatioMode mode =
        image->width_ || image->height_ ? Qt::KeepAspectRatioByExpanding : Qt::KeepAspectRatio;
    QNetworkRequest request(url);
    request.setTransferTimeout(imageLimits.deadlineMs);
    QNetworkReply* reply = network()->get(request);
    const std::shared_ptr<QString> limited = limitReply(reply, imageLimits);
    const auto answered = std::make_shared<bool>(false);
    QObject::connect(reply, &QNetworkReply::finished, reply, [reply, limited, answered, key, url, box, mode] {
        *answered = true;
        reply->deleteLater();
        if (reply->error() != QNetworkReply::NoError) {
            finish(key, url,
                   {{}, limited->isEmpty() ? AddressMask::withoutQueries(reply->errorString()) : *limited});
            return;
        }
        decode(key, url, reply->readAll(), box, mode);
    });
    // A reply that goes with its network manager never finishes; the images waiting for it must not
    // wait for good.
    QObject::connect(reply, &QObject::destroyed, [answered, key, url] {
        if (!*answered)
            finish(key, url, {{}, QStringLiteral("the request was cut off")});
    });
}

void CachedImageLoads::decode(const QString& key, const QUrl& url, QByteArray bytes, QSize box,
                              Qt::AspectRatioMode mode) {
    auto* watcher = new QFutureWatcher<Decoded>(qApp);
    QObject::connect(watcher, &QFutureWatcherBase::finished, watcher, [watcher, key, url] {
        watcher->deleteLater();
        finish(key, url, watcher->result());
    });
    watcher->setFuture(QtConcurrent::run(decodePool(), [bytes = std::move(bytes), box, mode] {
        Decoded out;
        out.image = ImageUtil::decodeAtSize(bytes, box, mode, CachedImage::maxPixels, &out.error);
        return out;
    }));
}

void CachedImageLoads::finish(const QString& key, const QUrl& url, const Decoded& decoded) {
    const QList<Waiter> list = waiting().take(key);
    if (decoded.image.isNull()) {
        LogUtil::d(QStringLiteral("image not loaded: %1: %2").arg(AddressMask::address(url), decoded.error));
    } else {
        cache().insert(key, new QImage(decoded.image), std::max<qsizetype>(1, decoded.image.sizeInBytes()));
    }
    for (const Waiter& w : list) {
        if (w.image && w.image->generation_ == w.generation)
            w.image->deliver(decoded.image);
    }
}

CachedImage::CachedImage(const QString& path, QWidget* parent)
    : QWidget(parent)
    , logo_(QStringLiteral(":/assets/images/common/logo.png")) {
    setPath(path);
}

void CachedImage::setImageSize(std::optional<qreal> width, std::optional<qreal> height) {
    const QString before = cacheKey();
    width_ = width;
    height_ = height;
    updateGeometry();
    if (!path_.isEmpty() && cacheKey() != before)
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
    ++generation_;
    image_ = QImage();
    if (!path_.isEmpty()) {
        if (const QImage* cached = cache().object(cacheKey())) {
            image_ = *cached;
        } else {
            // Later, not now: the owner sets the size it shows the picture at after creating it.
            const quint64 generation = generation_;
            QMetaObject::invokeMethod(
                this,
                [this, generation] {
                    if (generation == generation_)
                        load(generation);
                },
                Qt::QueuedConnection);
        }
    }
    updatePlaceholder();
    update();
}

QSize CachedImage::decodeBox() const {
    if (!width_ && !height_)
        return {defaultEdge, defaultEdge};
    const QSizeF shown(width_.value_or(height_.value_or(0)), height_.value_or(width_.value_or(0)));
    const QSizeF pixels = shown * devicePixelRatioF();
    return {int(std::ceil(pixels.width())), int(std::ceil(pixels.height()))};
}

QString CachedImage::cacheKey() const {
    const QSize box = decodeBox();
    return urlFor(path_).toString() + QStringLiteral("@%1x%2").arg(box.width()).arg(box.height());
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

qint64 CachedImage::cachedBytes() {
    return cache().totalCost();
}

void CachedImage::load(quint64 generation) {
    const QUrl url = urlFor(path_);
    if (!url.isValid() || url.scheme().isEmpty()) {
        Q_EMIT imageFailed();
        return;
    }
    // Another image may have brought it meanwhile.
    if (const QImage* cached = cache().object(cacheKey())) {
        deliver(*cached);
        return;
    }
    CachedImageLoads::request(this, generation);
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

#include "services/images/remote_image_loader.h"

#include "base/address_mask.h"
#include "base/image_util.h"
#include "base/log_util.h"
#include "config/service_config.h"
#include "data/http/reply_limits.h"
#include "services/images/image_decode_worker.h"

#include <QCache>
#include <QCoreApplication>
#include <QFutureWatcher>
#include <QHash>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QStringList>
#include <QtConcurrent/QtConcurrentRun>

#include <memory>

namespace {
QString& baseOverride() {
    static QString base;
    return base;
}

// Decoded pictures by address and decoded size, each costing its bytes.
QCache<QString, QImage>& cache() {
    static QCache<QString, QImage> images(RemoteImageLoader::cacheBytes);
    return images;
}

QString keyOf(const QUrl& url, QSize box) {
    return url.toString() + QStringLiteral("@%1x%2").arg(box.width()).arg(box.height());
}

// A cover or an avatar is well under a few megabytes; a host that streams without end must neither
// fill the memory nor keep the request open.
ReplyLimits imageLimits{RemoteImageLoader::maxDownloadBytes, 60'000};

QPointer<QNetworkAccessManager>& manager() {
    static QPointer<QNetworkAccessManager> m;
    return m;
}

QNetworkAccessManager* network() {
    if (!manager())
        manager() = new QNetworkAccessManager(qApp);
    return manager();
}

struct Decoded {
    QImage image;
    QString error;
    // The picture itself was refused (too many pixels, not a picture, too many bytes): asking again
    // brings the same answer.
    bool refused = false;
};

// The addresses whose picture was refused, oldest first: they are not fetched again (a room update
// redraws every member's avatar). Bounded; the oldest goes first.
constexpr qsizetype maxRefused = 512;
QStringList& refusedAddresses() {
    static QStringList addresses;
    return addresses;
}

void rememberRefused(const QUrl& url) {
    QStringList& list = refusedAddresses();
    const QString address = url.toString();
    if (list.contains(address))
        return;
    if (list.size() >= maxRefused)
        list.removeFirst();
    list.append(address);
}

struct Waiter {
    QPointer<QObject> context;
    std::function<void(const QImage&)> done;
};

// The loads under way by cache key, with who waits for each.
QHash<QString, QList<Waiter>>& waiting() {
    static QHash<QString, QList<Waiter>> loads;
    return loads;
}

void finish(const QString& key, const QUrl& url, const Decoded& decoded) {
    const QList<Waiter> list = waiting().take(key);
    if (decoded.image.isNull()) {
        LogUtil::d(QStringLiteral("image not loaded: %1: %2").arg(AddressMask::address(url), decoded.error));
        if (decoded.refused)
            rememberRefused(url);
    } else {
        cache().insert(key, new QImage(decoded.image), std::max<qsizetype>(1, decoded.image.sizeInBytes()));
    }
    for (const Waiter& w : list)
        if (w.context && w.done)
            w.done(decoded.image);
}

void decode(const QString& key, const QUrl& url, QByteArray bytes, QSize box, Qt::AspectRatioMode mode) {
    auto* watcher = new QFutureWatcher<Decoded>(qApp);
    QObject::connect(watcher, &QFutureWatcherBase::finished, watcher, [watcher, key, url] {
        watcher->deleteLater();
        finish(key, url, watcher->result());
    });
    watcher->setFuture(QtConcurrent::run(ImageDecodeWorker::pool(), [bytes = std::move(bytes), box, mode] {
        Decoded out;
        out.image = ImageUtil::decodeAtSize(bytes, box, mode, RemoteImageLoader::maxPixels, &out.error);
        out.refused = out.image.isNull();
        return out;
    }));
}
} // namespace

QUrl RemoteImageLoader::urlFor(const QString& path) {
    QString base = baseUrl();
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    QString relative = path;
    while (relative.startsWith(QLatin1Char('/')))
        relative.remove(0, 1);
    return QUrl(base + QLatin1Char('/') + relative);
}

void RemoteImageLoader::setBaseUrl(const QString& base) {
    baseOverride() = base;
}

QString RemoteImageLoader::baseUrl() {
    return baseOverride().isEmpty() ? ServiceConfig::imageHost() : baseOverride();
}

QImage RemoteImageLoader::cached(const QUrl& url, QSize box) {
    const QImage* image = cache().object(keyOf(url, box));
    return image ? *image : QImage();
}

void RemoteImageLoader::load(const QUrl& url, QSize box, Qt::AspectRatioMode mode, QObject* context,
                             std::function<void(const QImage&)> done) {
    const QString key = keyOf(url, box);
    if (refusedAddresses().contains(url.toString())) {
        if (!context)
            return;
        // Later, as a load would answer: the caller may still be setting itself up. Nothing runs
        // once `context` is gone.
        QMetaObject::invokeMethod(
            context,
            [done = std::move(done)] {
                if (done)
                    done(QImage());
            },
            Qt::QueuedConnection);
        return;
    }
    QList<Waiter>& list = waiting()[key];
    list.append({context, std::move(done)});
    if (list.size() > 1)
        return;
    QNetworkRequest request(url);
    request.setTransferTimeout(imageLimits.deadlineMs);
    QNetworkReply* reply = network()->get(request);
    const std::shared_ptr<QString> limited = limitReply(reply, imageLimits);
    const auto answered = std::make_shared<bool>(false);
    const auto tooLarge = std::make_shared<bool>(false);
    QObject::connect(reply, &QNetworkReply::downloadProgress, reply,
                     [tooLarge](qint64 received, qint64 total) {
                         if (received > imageLimits.maxBytes || total > imageLimits.maxBytes)
                             *tooLarge = true;
                     });
    QObject::connect(
        reply, &QNetworkReply::finished, reply, [reply, limited, answered, tooLarge, key, url, box, mode] {
            *answered = true;
            reply->deleteLater();
            if (reply->error() != QNetworkReply::NoError) {
                finish(key, url,
                       {{},
                        limited->isEmpty() ? AddressMask::withoutQueries(reply->errorString()) : *limited,
                        *tooLarge});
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

void RemoteImageLoader::clearCache() {
    cache().clear();
    refusedAddresses().clear();
}

qint64 RemoteImageLoader::cachedBytes() {
    return cache().totalCost();
}

void RemoteImageLoader::setNetworkAccessManager(QNetworkAccessManager* m) {
    manager() = m;
}

void RemoteImageLoader::setReplyLimits(qint64 maxBytes, int deadlineMs) {
    imageLimits = ReplyLimits{maxBytes, deadlineMs};
}

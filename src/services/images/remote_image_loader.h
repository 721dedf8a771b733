#pragma once

#include <QImage>
#include <QObject>
#include <QSize>
#include <QString>
#include <QUrl>

#include <functional>

class QNetworkAccessManager;

// Pictures from the image host by a path relative to it (covers, avatars). A picture is fetched
// with bounded bytes and time, decoded off the UI thread at the size it is shown (one at a time,
// so a page of huge pictures queues up instead of holding all their buffers at once), and one of
// more than maxPixels pixels is refused; so is one that is no picture or larger than
// maxDownloadBytes, and an address whose picture was refused is not fetched again. Decoded pictures are kept
// for reuse up to cacheBytes, the least used going first. Requests for the same address and size share one
// load.
class RemoteImageLoader {
public:
    RemoteImageLoader() = delete;

    static constexpr qint64 maxPixels = 4096LL * 4096;
    static constexpr qint64 cacheBytes = 32LL * 1024 * 1024;
    static constexpr qint64 maxDownloadBytes = 8LL * 1024 * 1024;

    // The address of a path: the base and the path joined by one "/".
    static QUrl urlFor(const QString& path);
    // The image host; a test points it at its own server. Empty = the configured host.
    static void setBaseUrl(const QString& base);
    static QString baseUrl();

    // The picture kept for this address decoded into `box`, or a null image.
    static QImage cached(const QUrl& url, QSize box);
    // Fetches and decodes the picture into `box` (`mode` says how it fills the box) and calls
    // `done` on the UI thread with it, or with a null image when it could not be loaded. Nothing
    // is called once `context` is gone.
    static void load(const QUrl& url, QSize box, Qt::AspectRatioMode mode, QObject* context,
                     std::function<void(const QImage&)> done);

    // Forgets the kept pictures and the refused addresses.
    static void clearCache();
    // Bytes of the decoded pictures kept for reuse now.
    static qint64 cachedBytes();
    static void setNetworkAccessManager(QNetworkAccessManager* manager);
    // The largest image read and how long one may take to arrive (tests shorten them).
    static void setReplyLimits(qint64 maxBytes, int deadlineMs);
};

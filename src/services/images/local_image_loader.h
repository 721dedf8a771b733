#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>
#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

// Pictures in files on this computer (the covers the book form keeps, a picture the author picks),
// found, read and decoded off the UI thread on the image decoding worker, with the image host's
// bounds: a file of more than maxFileBytes, or a picture of more than RemoteImageLoader::maxPixels
// pixels, is refused, and a picture is decoded at the size it is shown. Decoded pictures can be
// kept for reuse by a key of the caller up to cacheBytes, the least used going first.
class LocalImageLoader {
public:
    LocalImageLoader() = delete;

    // A picture within the pixel cap takes far less, unless it is stored without compression.
    static constexpr qint64 maxFileBytes = 64LL * 1024 * 1024;
    static constexpr qint64 cacheBytes = 16LL * 1024 * 1024;

    struct Picture {
        QImage image;       // decoded into the box; null when there was no file or it was refused
        QByteArray bytes;   // the file as read, when asked for and it decoded
        bool found = false; // there was a file to read
        QString error;      // why the image is null
    };
    // Names the file to read, or nothing when there is none. It runs on the worker: looking a file
    // up touches the disk too.
    using Locate = std::function<std::optional<QString>()>;

    // The body the worker runs: reads `path` and decodes it into `box` (`mode` says how it fills
    // the box). Safe on any thread; `found` is always set.
    static Picture read(const QString& path, QSize box, Qt::AspectRatioMode mode, bool keepBytes);
    // Locates and reads on the worker and resumes on the caller's thread. A picture decoded for a
    // non-empty `cacheKey` is kept for cached().
    static QCoro::Task<Picture> load(Locate locate, QSize box, Qt::AspectRatioMode mode, bool keepBytes,
                                     QString cacheKey = {});

    // The picture kept for this key and box, or a null image.
    static QImage cached(const QString& cacheKey, QSize box);
    static void clearCache();
};

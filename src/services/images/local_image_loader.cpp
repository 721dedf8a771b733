/*
 * Runs the lookup, the bounded read and the scaled decode as one job on the decoding pool, then
 * resumes the awaiting coroutine to log and cache the result. Refusals travel inside the returned
 * Picture: found unset means there was no file, found set with a null image means it was refused.
 * Cache entries are keyed by the caller's key plus the box size, so one picture shown at two sizes
 * takes two entries.
 */
#include "services/images/local_image_loader.h"

#include "base/file_util.h"
#include "base/image_util.h"
#include "base/log_util.h"
#include "services/images/image_decode_worker.h"
#include "services/images/remote_image_loader.h"

#include <QCache>
#include <QtConcurrent/QtConcurrentRun>
#include <qcoro/qcorofuture.h>

namespace {
QCache<QString, QImage>& keptPictures() {
    static QCache<QString, QImage> images(LocalImageLoader::cacheBytes);
    return images;
}

QString keptKey(const QString& cacheKey, QSize box) {
    return cacheKey + QStringLiteral("@%1x%2").arg(box.width()).arg(box.height());
}
} // namespace

LocalImageLoader::Picture LocalImageLoader::read(const QString& path, QSize box, Qt::AspectRatioMode mode,
                                                 bool keepBytes) {
    Picture out;
    out.found = true;
    const std::optional<QByteArray> bytes = FileUtil::readWhole(path, maxFileBytes);
    if (!bytes) {
        out.error = QStringLiteral("cannot read the file");
        return out;
    }
    // A file of exactly 67108864 bytes still passes; one byte more is refused before any decoding.
    if (bytes->size() > maxFileBytes) {
        out.error = QStringLiteral("more than %1 bytes").arg(maxFileBytes);
        return out;
    }
    out.image = ImageUtil::decodeAtSize(*bytes, box, mode, RemoteImageLoader::maxPixels, &out.error);
    if (keepBytes && !out.image.isNull())
        out.bytes = *bytes;
    return out;
}

QCoro::Task<LocalImageLoader::Picture>
LocalImageLoader::load(Locate locate, QSize box, Qt::AspectRatioMode mode, bool keepBytes, QString cacheKey) {
    // Not co_await QtConcurrent::run([captures] {...}): see the note in base/async.h.
    auto work =
        QtConcurrent::run(ImageDecodeWorker::pool(), [locate = std::move(locate), box, mode, keepBytes] {
            const std::optional<QString> path = locate ? locate() : std::nullopt;
            if (!path)
                return Picture{};
            return read(*path, box, mode, keepBytes);
        });
    Picture picture = co_await work;
    // Logged here, on the caller's thread, not on the worker.
    if (picture.found && picture.image.isNull())
        LogUtil::w(QStringLiteral("picture not loaded: ") + picture.error);
    // The cache is touched only after the await, not on the worker, as QCache has no locking. It
    // owns the new image and charges its decoded bytes: 200 by 300 pixels at four bytes each cost
    // 240000, so 69 such pictures fit.
    if (!cacheKey.isEmpty() && !picture.image.isNull())
        keptPictures().insert(keptKey(cacheKey, box), new QImage(picture.image),
                              std::max<qsizetype>(1, picture.image.sizeInBytes()));
    co_return picture;
}

QImage LocalImageLoader::cached(const QString& cacheKey, QSize box) {
    // The cache may delete its object at a later insert, so callers get a QImage that shares the
    // pixels, not the pointer.
    const QImage* image = keptPictures().object(keptKey(cacheKey, box));
    return image ? *image : QImage();
}

void LocalImageLoader::clearCache() {
    keptPictures().clear();
}

/*
 * Builds asset paths and decodes pictures from memory. decode reads at full size, and bytesToImage
 * runs it on a worker; decodeAtSize first checks the size in the header, so that it can refuse or
 * shrink a picture before its pixels are read. Failure is a null image, with the reason passed
 * beside it.
 */
#include "base/image_util.h"

#include "base/log_util.h"

#include <QBuffer>
#include <QImageReader>
#include <QtConcurrent/QtConcurrentRun>
#include <qcoro/qcorofuture.h>

QString ImageUtil::path(const QString& name) {
    return QStringLiteral("assets/images/") + name + QStringLiteral(".png");
}

QString ImageUtil::resourcePath(const QString& assetPath) {
    return QStringLiteral(":/") + assetPath;
}

QImage ImageUtil::decode(const QByteArray& bytes, QString* error) {
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    const QImage image = reader.read();
    if (image.isNull() && error)
        *error = reader.errorString();
    return image;
}

QImage ImageUtil::decodeAtSize(const QByteArray& bytes, const QSize& box, Qt::AspectRatioMode mode,
                               qint64 maxPixels, QString* error) {
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    const QSize size = reader.size();
    if (!size.isValid() || size.isEmpty()) {
        if (error)
            *error =
                reader.canRead() ? QStringLiteral("the picture does not say its size") : reader.errorString();
        return {};
    }
    // Multiplied in 64 bits: 50000 x 50000 would overflow an int and could slip under the limit.
    if (qint64(size.width()) * size.height() > maxPixels) {
        if (error)
            *error = QStringLiteral("%1x%2 pixels, more than %3")
                         .arg(size.width())
                         .arg(size.height())
                         .arg(maxPixels);
        return {};
    }
    if (box.isValid() && !box.isEmpty() && (size.width() > box.width() || size.height() > box.height())) {
        // A 4000x2000 picture in an 800x800 box becomes 800x400, or 1600x800 when it has to cover
        // the box. boundedTo prevents enlarging when covering would need more than the picture
        // has, and expandedTo keeps a thin one from vanishing: 5000x2 in 100x100 scales to 100x0,
        // raised to 100x1.
        const QSize target = size.scaled(box, mode).boundedTo(size).expandedTo(QSize(1, 1));
        if (target != size)
            reader.setScaledSize(target);
    }
    QImage image = reader.read();
    if (image.isNull() && error)
        *error = reader.errorString();
    return image;
}

QCoro::Task<QImage> ImageUtil::bytesToImage(QByteArray bytes) {
    // Not co_await QtConcurrent::run([captures] {...}): see the note in base/async.h.
    auto work = QtConcurrent::run([bytes = std::move(bytes)] {
        QString why;
        QImage decoded = decode(bytes, &why);
        return std::pair{std::move(decoded), std::move(why)};
    });
    auto [image, error] = co_await work;
    // Logged here, on the caller's thread, not on the worker.
    if (image.isNull())
        LogUtil::w(QStringLiteral("image not decoded: ") + error);
    co_return image;
}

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

QCoro::Task<QImage> ImageUtil::bytesToImage(QByteArray bytes) {
    // Not co_await QtConcurrent::run([captures] {...}): see the note in utils/async.h.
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

#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>
#include <qcoro/qcorotask.h>

// Asset paths and image decoding. Asset paths ("assets/images/…") are the keys of the resources
// compiled into the program; open them through resourcePath().
class ImageUtil {
public:
    // "assets/images/" + name + ".png".
    static QString path(const QString& name);
    // The Qt resource path of an asset path: ":/" + assetPath.
    static QString resourcePath(const QString& assetPath);
    // Decodes encoded image bytes (PNG, JPEG, any format Qt reads) on a worker and resumes on the
    // caller's thread with the first frame. Bytes that do not decode give a null image (and a
    // warning in the log); the caller shows nothing.
    static QCoro::Task<QImage> bytesToImage(QByteArray bytes);
    // The synchronous decoder the task runs.
    static QImage decode(const QByteArray& bytes, QString* error = nullptr);
    // Decodes a picture from outside at the size it is shown: one larger than `box` (in device
    // pixels) is read scaled down to it (to cover it with `mode` KeepAspectRatioByExpanding,
    // else to fit in it), so that a JPEG is never expanded at full size. A picture whose header
    // gives no size or more than `maxPixels` pixels is refused unread (a null image and the
    // reason in `error`). Safe on any thread.
    static QImage decodeAtSize(const QByteArray& bytes, const QSize& box, Qt::AspectRatioMode mode,
                               qint64 maxPixels, QString* error = nullptr);
};

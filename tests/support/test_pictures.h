#pragma once

#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QFile>
#include <QImage>
#include <QString>

// Pictures the tests write where the program reads them.
namespace quill_test {

inline QByteArray encodedPicture(const QImage& image, const char* format = "PNG") {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

inline QByteArray solidPicture(QSize size, QColor colour) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    return encodedPicture(image);
}

// One bit a pixel: 4200 x 4200, more than the image pixel cap, in a few kilobytes.
inline QByteArray hugePicture() {
    QImage bomb(4200, 4200, QImage::Format_Mono);
    bomb.fill(0);
    return encodedPicture(bomb);
}

// The start of a PNG and then nothing a decoder can use.
inline QByteArray damagedPicture() {
    return solidPicture(QSize(40, 30), Qt::blue).left(40) + QByteArray(200, 'x');
}

inline bool writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

} // namespace quill_test

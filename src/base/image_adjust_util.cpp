/*
 * Recolours, blurs and re-encodes pictures. Each adjustment value becomes a 4 x 5 matrix, and
 * pixels pass through the hue, saturation and brightness matrices in that order, rounded and
 * clamped in between, so the three cannot be merged into one product. The blur works on
 * premultiplied pixels instead, sliding a running sum along rows and then columns. The encoders
 * turn failure into empty bytes, which compressToJpeg hands on from its worker.
 */
#include "base/image_adjust_util.h"

#include "base/image_util.h"
#include "base/log_util.h"

#include <QBuffer>
#include <QImageWriter>
#include <QPainter>
#include <QtConcurrent/QtConcurrentRun>
#include <qcoro/qcorofuture.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

ColorMatrix ImageAdjustUtil::identityMatrix() {
    return {1, 0, 0, 0, 0, //
            0, 1, 0, 0, 0, //
            0, 0, 1, 0, 0, //
            0, 0, 0, 1, 0};
}

ColorMatrix ImageAdjustUtil::hueAdjustMatrix(double v) {
    const double a = v * std::numbers::pi;
    // The exact identity matters: adjustColors compares with == to skip its pixel loop, and
    // rounding in the sums below could miss 1 or 0 slightly.
    if (a == 0)
        return identityMatrix();
    const double c = std::cos(a);
    const double s = std::sin(a);
    // The three colour coefficients of each colour row add up to 1 at every angle, so greys keep
    // their value. At v = 1, c is -1 and s about 0, and red (255, 0, 0) becomes (0, 109, 109): the
    // first row gives -146, clamped to 0, the others 0.426 x 255.
    return {0.213 + 0.787 * c - 0.213 * s,
            0.715 - 0.715 * c - 0.715 * s,
            0.072 - 0.072 * c + 0.928 * s,
            0,
            0,
            0.213 - 0.213 * c + 0.143 * s,
            0.715 + 0.285 * c + 0.140 * s,
            0.072 - 0.072 * c - 0.283 * s,
            0,
            0,
            0.213 - 0.213 * c - 0.787 * s,
            0.715 - 0.715 * c + 0.715 * s,
            0.072 + 0.928 * c + 0.072 * s,
            0,
            0,
            0,
            0,
            0,
            1,
            0};
}

ColorMatrix ImageAdjustUtil::saturationAdjustMatrix(double v) {
    if (v == 0)
        return identityMatrix();
    // At v = -1, k is 0 and the colour rows become one weighted sum, a grey. Below that k would
    // turn negative and invert colours, so adjustPixel and adjustColors clamp v first. At v = 0.5,
    // k is 2.5.
    const double s = v > 0 ? 3 * v : v;
    const double k = 1 + s;
    constexpr double lr = 0.3086, lg = 0.6094, lb = 0.082;
    const double r = lr * (1 - k), g = lg * (1 - k), b = lb * (1 - k);
    return {r + k, g,     b,     0, 0, //
            r,     g + k, b,     0, 0, //
            r,     g,     b + k, 0, 0, //
            0,     0,     0,     1, 0};
}

ColorMatrix ImageAdjustUtil::brightnessAdjustMatrix(double v) {
    // The two directions differ in strength: -1 takes away 255 and blackens everything, while +1
    // lifts black only to 100. A channel of 200 becomes 250 at 0.5 and 73 at -0.5.
    const double o = v > 0 ? v * 100 : v * 255;
    if (o == 0)
        return identityMatrix();
    return {1, 0, 0, 0, o, //
            0, 1, 0, 0, o, //
            0, 0, 1, 0, o, //
            0, 0, 0, 1, 0};
}

double ImageAdjustUtil::clampSaturation(double v) {
    return std::max(v, -1.0);
}

namespace {
int clampChannel(double v) {
    // Clamping keeps the result within a channel: qRgba takes only the low eight bits of each
    // argument, so 256 would wrap to 0.
    return int(std::lround(std::clamp(v, 0.0, 255.0)));
}

bool isIdentity(const ColorMatrix& m) {
    return m == ImageAdjustUtil::identityMatrix();
}
} // namespace

QRgb ImageAdjustUtil::applyMatrix(const ColorMatrix& m, QRgb pixel) {
    const double in[4] = {double(qRed(pixel)), double(qGreen(pixel)), double(qBlue(pixel)),
                          double(qAlpha(pixel))};
    int out[4];
    for (int row = 0; row < 4; ++row) {
        const double* r = m.data() + row * 5;
        out[row] = clampChannel(r[0] * in[0] + r[1] * in[1] + r[2] * in[2] + r[3] * in[3] + r[4]);
    }
    return qRgba(out[0], out[1], out[2], out[3]);
}

QRgb ImageAdjustUtil::adjustPixel(QRgb pixel, double brightness, double saturation, double hue,
                                  double opacity) {
    if (opacity != 1)
        pixel = qRgba(qRed(pixel), qGreen(pixel), qBlue(pixel), clampChannel(qAlpha(pixel) * opacity));
    pixel = applyMatrix(hueAdjustMatrix(hue), pixel);
    pixel = applyMatrix(saturationAdjustMatrix(clampSaturation(saturation)), pixel);
    return applyMatrix(brightnessAdjustMatrix(brightness), pixel);
}

QImage ImageAdjustUtil::adjustColors(const QImage& image, double brightness, double saturation, double hue,
                                     double opacity) {
    // The matrices expect straight alpha, and the QRgb cast below relies on 32 bits a pixel. The
    // result has this format even when the values change nothing.
    QImage out = image.convertToFormat(QImage::Format_ARGB32);
    const ColorMatrix hueM = hueAdjustMatrix(hue);
    const ColorMatrix satM = saturationAdjustMatrix(clampSaturation(saturation));
    const ColorMatrix brightM = brightnessAdjustMatrix(brightness);
    if (opacity == 1 && isIdentity(hueM) && isIdentity(satM) && isIdentity(brightM))
        return out;
    const double alphaScale = std::clamp(opacity, 0.0, 1.0);
    for (int y = 0; y < out.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < out.width(); ++x) {
            QRgb p = line[x];
            if (alphaScale != 1)
                p = qRgba(qRed(p), qGreen(p), qBlue(p), clampChannel(qAlpha(p) * alphaScale));
            p = applyMatrix(hueM, p);
            p = applyMatrix(satM, p);
            line[x] = applyMatrix(brightM, p);
        }
    }
    return out;
}

namespace {
// Box widths whose three passes approximate a Gaussian of deviation sigma.
std::array<int, 3> boxesForGauss(double sigma) {
    constexpr int n = 3;
    // A box of width w has variance (w x w - 1) / 12, and variances add over the passes, which
    // gives the ideal common width. The passes mix the odd widths around it, since an even box has
    // no middle pixel. For sigma 2: ideal 4.12, wl 4 lowered to 3, wu 5, mIdeal 1.5, m 2, hence
    // boxes 3, 3 and 5.
    const double ideal = std::sqrt(12 * sigma * sigma / n + 1);
    int wl = int(std::floor(ideal));
    if (wl % 2 == 0)
        --wl;
    const int wu = wl + 2;
    const double mIdeal = (12 * sigma * sigma - n * wl * wl - 4 * n * wl - 3 * n) / (-4 * wl - 4);
    const int m = int(std::lround(mIdeal));
    std::array<int, 3> sizes{};
    for (int i = 0; i < n; ++i)
        sizes[i] = i < m ? wl : wu;
    return sizes;
}

// One box pass of radius r over the premultiplied pixels, along rows or along columns, edges
// clamped. Works in place with one line of copies, so a large capture needs no second buffer.
void boxPass(QImage& image, bool rows, int r) {
    if (r <= 0)
        return;
    const int lines = rows ? image.height() : image.width();
    const int count = rows ? image.width() : image.height();
    const qsizetype stride = image.bytesPerLine() / 4;
    auto* bits = reinterpret_cast<QRgb*>(image.bits());
    std::vector<QRgb> line(static_cast<size_t>(count));
    const int window = 2 * r + 1;
    for (int l = 0; l < lines; ++l) {
        QRgb* first = rows ? bits + l * stride : bits + l;
        const qsizetype step = rows ? 1 : stride;
        // The copy keeps the original values: the running sum must still subtract pixels that the
        // loop has already overwritten.
        for (int i = 0; i < count; ++i)
            line[size_t(i)] = first[i * step];
        const auto at = [&](int i) { return line[size_t(std::clamp(i, 0, count - 1))]; };
        int sum[4] = {0, 0, 0, 0};
        for (int i = -r; i <= r; ++i) {
            const QRgb p = at(i);
            sum[0] += qRed(p), sum[1] += qGreen(p), sum[2] += qBlue(p), sum[3] += qAlpha(p);
        }
        for (int i = 0; i < count; ++i) {
            // Rounded to the nearest; premultiplied colour never exceeds its alpha.
            const int a = (sum[3] + r) / window;
            first[i * step] = qRgba(std::min((sum[0] + r) / window, a), std::min((sum[1] + r) / window, a),
                                    std::min((sum[2] + r) / window, a), a);
            // Moves the window on by one pixel, so the cost per pixel does not depend on r. With r
            // = 1, going from i = 4 to 5 adds pixel 6 and drops pixel 3.
            const QRgb in = at(i + r + 1), out = at(i - r);
            sum[0] += qRed(in) - qRed(out);
            sum[1] += qGreen(in) - qGreen(out);
            sum[2] += qBlue(in) - qBlue(out);
            sum[3] += qAlpha(in) - qAlpha(out);
        }
    }
}
} // namespace

QImage ImageAdjustUtil::gaussianBlur(const QImage& image, double sigma) {
    QImage out = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    if (out.isNull() || !(sigma > 0))
        return out;
    out.detach();
    // A small sigma such as 0.3 leaves every box at width 1; r is then 0 and the passes do
    // nothing.
    for (int box : boxesForGauss(sigma)) {
        const int r = (box - 1) / 2;
        boxPass(out, true, r);
        boxPass(out, false, r);
    }
    return out;
}

QByteArray ImageAdjustUtil::encodeJpeg(const QImage& image, int quality) {
    if (image.isNull())
        return {};
    QImage flat(image.size(), QImage::Format_RGB32);
    flat.fill(Qt::white);
    {
        // The painter must end before the writer reads flat, hence the inner scope.
        QPainter p(&flat);
        p.drawImage(0, 0, image);
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(quality);
    if (!writer.write(flat))
        return {};
    return bytes;
}

QByteArray ImageAdjustUtil::encodePng(const QImage& image) {
    if (image.isNull())
        return {};
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG"))
        return {};
    return bytes;
}

QCoro::Task<QByteArray> ImageAdjustUtil::compressToJpeg(QByteArray bytes, int quality) {
    // Not co_await QtConcurrent::run([captures] {...}): see the note in base/async.h.
    auto work = QtConcurrent::run([bytes = std::move(bytes), quality] {
        // A failed decode needs no branch here: the null image makes encodeJpeg return empty
        // bytes, and the reason travels back with them.
        QString why;
        const QImage image = ImageUtil::decode(bytes, &why);
        return std::pair{encodeJpeg(image, quality), std::move(why)};
    });
    auto [jpeg, error] = co_await work;
    if (jpeg.isEmpty())
        LogUtil::w(QStringLiteral("image not re-encoded: ") + error);
    co_return jpeg;
}

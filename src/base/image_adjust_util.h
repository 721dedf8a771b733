#pragma once

#include <QByteArray>
#include <QImage>
#include <qcoro/qcorotask.h>

#include <array>

// A 4 x 5 colour matrix in row order for R, G, B and A; the fifth column is an offset on the
// 0..255 scale. It works on unpremultiplied colours.
using ColorMatrix = std::array<double, 20>;

// The picture adjustments of the image dialogs: colour matrices, blur and re-encoding. Every
// function is pure and safe to run on a worker thread.
class ImageAdjustUtil {
public:
    static ColorMatrix identityMatrix();
    // Hue rotation by v x pi radians (-1..1: up to half a turn either way).
    static ColorMatrix hueAdjustMatrix(double v);
    // Saturation: s = 3v above 0, v below; k = 1 + s over the luminance weights 0.3086/0.6094/0.082.
    static ColorMatrix saturationAdjustMatrix(double v);
    // Brightness: +v x 100 above 0, v x 255 below, added to R, G and B.
    static ColorMatrix brightnessAdjustMatrix(double v);
    // Saturation values below -1 read as -1; there is no upper limit.
    static double clampSaturation(double v);

    // One pixel through a matrix, each channel clamped to 0..255.
    static QRgb applyMatrix(const ColorMatrix& m, QRgb pixel);
    // Opacity, hue, saturation, then brightness, clamping after each step.
    static QRgb adjustPixel(QRgb pixel, double brightness, double saturation, double hue, double opacity = 1);
    // The whole picture through adjustPixel; neutral values give an unchanged copy.
    static QImage adjustColors(const QImage& image, double brightness, double saturation, double hue,
                               double opacity = 1);

    // A Gaussian blur with deviation `sigma` pixels on both axes (three box passes, which match a
    // Gaussian closely at any deviation and cost the same at every size), edges clamped. Works
    // on premultiplied colours so transparent parts do not darken what they touch.
    static QImage gaussianBlur(const QImage& image, double sigma);

    // JPEG at `quality` (transparent parts laid on white); empty when there is nothing to encode.
    static QByteArray encodeJpeg(const QImage& image, int quality);
    static QByteArray encodePng(const QImage& image);

    // Decodes the bytes and re-encodes them as JPEG at `quality` on a worker; empty when the bytes
    // are no picture or encoding failed.
    static QCoro::Task<QByteArray> compressToJpeg(QByteArray bytes, int quality);
};

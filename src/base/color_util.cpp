/*
 * Brightens, formats, compares and blends colours, converting each input to the colour model the
 * arithmetic needs.
 */
#include "base/color_util.h"

#include <algorithm>
#include <cmath>

QColor ColorUtil::brighten(const QColor& color) {
    const QColor hsl = color.toHsl();
    // An achromatic colour has no hue (-1); any hue gives the same grey at saturation 0.
    const float hue = std::max(hsl.hslHueF(), 0.0f);
    // Clamped because fromHslF() rejects values outside 0..1: a lightness of 0.98 becomes 1.0.
    const float lightness = std::clamp(hsl.lightnessF() + 0.05f, 0.0f, 1.0f);
    return QColor::fromHslF(hue, hsl.hslSaturationF(), lightness, hsl.alphaF()).toRgb();
}

QString ColorUtil::toHex(const QColor& color) {
    // Padding to eight digits keeps the leading zero of a low alpha, as in "0x0f102030".
    return QStringLiteral("0x%1").arg(quint32(color.rgba()), 8, 16, QLatin1Char('0'));
}

namespace {
double relativeLuminance(const QColor& color) {
    const auto linear = [](float channel) {
        return channel <= 0.04045f ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
    };
    const QColor rgb = color.toRgb();
    return 0.2126 * linear(rgb.redF()) + 0.7152 * linear(rgb.greenF()) + 0.0722 * linear(rgb.blueF());
}
} // namespace

double ColorUtil::contrastRatio(const QColor& a, const QColor& b) {
    const double la = relativeLuminance(a);
    const double lb = relativeLuminance(b);
    // The lighter colour goes on top, so argument order does not matter. White against black gives
    // 1.05 / 0.05 = 21, equal colours give 1.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor ColorUtil::composite(const QColor& over, const QColor& under) {
    const QColor o = over.toRgb();
    const QColor u = under.toRgb();
    // White at alpha 0.5 over black gives 0.5 in each channel; the alpha of `under` is ignored.
    const float a = o.alphaF();
    return QColor::fromRgbF(o.redF() * a + u.redF() * (1 - a), o.greenF() * a + u.greenF() * (1 - a),
                            o.blueF() * a + u.blueF() * (1 - a));
}

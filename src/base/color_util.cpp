#include "base/color_util.h"

#include <algorithm>

QColor ColorUtil::brighten(const QColor& color) {
    const QColor hsl = color.toHsl();
    // An achromatic colour has no hue (-1); any hue gives the same grey at saturation 0.
    const float hue = std::max(hsl.hslHueF(), 0.0f);
    const float lightness = std::clamp(hsl.lightnessF() + 0.05f, 0.0f, 1.0f);
    return QColor::fromHslF(hue, hsl.hslSaturationF(), lightness, hsl.alphaF()).toRgb();
}

QString ColorUtil::toHex(const QColor& color) {
    return QStringLiteral("0x%1").arg(quint32(color.rgba()), 8, 16, QLatin1Char('0'));
}

#pragma once

#include <QColor>
#include <QString>

class ColorUtil {
public:
    // Lightness (HSL) raised by 0.05, held within 0..1; hue, saturation and alpha kept.
    static QColor brighten(const QColor& color);
    // "0xaarrggbb" in lowercase: the stored form of the user's own font colours.
    static QString toHex(const QColor& color);
};

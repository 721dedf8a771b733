#pragma once

#include <QColor>
#include <QString>

class ColorUtil {
public:
    // Lightness (HSL) raised by 0.05, held within 0..1; hue, saturation and alpha kept.
    static QColor brighten(const QColor& color);
    // "0xaarrggbb" in lowercase: the stored form of the user's own font colours.
    static QString toHex(const QColor& color);
    // The contrast ratio of two opaque colours by their relative luminance (1 to 21; text of 12 px
    // reads well from 4.5).
    static double contrastRatio(const QColor& a, const QColor& b);
    // `over` laid on `under` with `over`'s alpha; the result is opaque.
    static QColor composite(const QColor& over, const QColor& under);
};

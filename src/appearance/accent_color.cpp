/*
 * Both overloads read the theme's colour at each call; nothing is cached here.
 */
#include "appearance/accent_color.h"

#include "appearance/theme_util.h"

QColor accentColor() {
    return QColor::fromRgba(ThemeUtil::primaryColor);
}

QColor accentColor(qreal opacity) {
    QColor c = accentColor();
    c.setAlphaF(float(opacity));
    return c;
}

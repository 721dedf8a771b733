#pragma once

#include <QFont>

// A font sized in pixels, as the studio's drawings are: on `base` (a widget's font) or on the
// application's font.
inline QFont pixelFont(const QFont& base, int px, QFont::Weight weight = QFont::Normal) {
    QFont f = base;
    f.setPixelSize(px);
    f.setWeight(weight);
    return f;
}

inline QFont pixelFont(int px, int weight = QFont::Normal) {
    return pixelFont(QFont(), px, QFont::Weight(weight));
}

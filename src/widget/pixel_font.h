#pragma once

#include <QFont>

// `base` at `px` pixels, as the studio's drawings are sized; its family, weight and the rest stay.
inline QFont pixelSized(const QFont& base, int px) {
    QFont f = base;
    f.setPixelSize(px);
    return f;
}

// A font sized in pixels with a given weight: on `base` (a widget's font) or on the application's font.
inline QFont pixelFont(const QFont& base, int px, QFont::Weight weight = QFont::Normal) {
    QFont f = pixelSized(base, px);
    f.setWeight(weight);
    return f;
}

inline QFont pixelFont(int px, int weight = QFont::Normal) {
    return pixelFont(QFont(), px, QFont::Weight(weight));
}

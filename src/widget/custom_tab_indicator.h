#pragma once

#include "appearance/accent_color.h"

#include <QColor>
#include <QMarginsF>
#include <QRectF>

class QPainter;
class QPainterPath;

// The short underline under the selected tab: a bar `width` long and the border width high,
// centred under the tab's rectangle less the insets, with rounded ends.
struct CustomUnderlineTabIndicator {
    qreal width = 12;
    QColor color = accentColor();
    qreal borderWidth = 2;
    // Left and right are the start and end sides: they swap for right-to-left text.
    QMarginsF insets;

    QRectF indicatorRect(const QRectF& tabRect, Qt::LayoutDirection direction = Qt::LeftToRight) const;
    QPainterPath clipPath(const QRectF& tabRect, Qt::LayoutDirection direction = Qt::LeftToRight) const;
    void paint(QPainter& painter, const QRectF& tabRect,
               Qt::LayoutDirection direction = Qt::LeftToRight) const;

    // Between two indicators while the selection moves: colour, border width and insets blend;
    // the width stays.
    static CustomUnderlineTabIndicator lerp(const CustomUnderlineTabIndicator& a,
                                            const CustomUnderlineTabIndicator& b, qreal t);
};

#pragma once

#include <QPointF>
#include <QSizeF>

// Where the floating find box sits on the editor page. Positions are kept as fractions of the
// page size, so the box keeps its relative place when the window is resized; drags are clamped so
// the box never leaves the page.
struct SearchBoxPlacement {
    QPointF offset;    // the box's top-left corner, fractions of the page
    QPointF dragBase;  // the position when the last drag ended (or the centred one)
    QPointF dragStart; // the pointer when the current drag began, fractions of the page
    QSizeF page;       // the page size at the last layout; empty until the first one
    QSizeF box{300, 180};

    // A layout pass: the first one centres the box, later ones keep its fractions.
    SearchBoxPlacement laidOut(QSizeF pageSize) const;
    // The box's corner in pixels.
    QPointF corner() const;
    // Pointer positions are in page pixels.
    SearchBoxPlacement dragStarted(QPointF pointer) const;
    SearchBoxPlacement dragMoved(QPointF pointer) const;
    SearchBoxPlacement dragEnded() const;

    bool operator==(const SearchBoxPlacement&) const = default;

private:
    QPointF toRatio(QPointF pixels) const;
    QPointF toPixels(QPointF ratio) const;
};

#pragma once

#include <QtGlobal>

// How every grid of the bookshelf lays out its tiles for the width it is given: as many columns
// as fit cells of 115 to 130 px, the gap adjusted a pixel at a time until the cell width falls in
// that band. Cells are 15/26 as wide as high; the cover takes the top cell width / 0.75.
struct ShelfGridLayout {
    int columns = 1;
    qreal gap = 55;
    qreal cellWidth = 0;

    static constexpr qreal minCell = 115;
    static constexpr qreal maxCell = 130;
    static constexpr qreal aspectRatio = 15.0 / 26.0;
    static constexpr qreal edgeMargin = 25;
    static constexpr qreal rowGap = 10;
    // Widths from 565 px on reach the band within 34 rounds; narrower ones may swing between two
    // gaps for ever, so the search stops here and keeps the layout nearest the band.
    static constexpr int maxRounds = 64;

    qreal cellHeight() const { return cellWidth / aspectRatio; }
    qreal coverHeight() const { return cellWidth / 0.75; }
    bool inBand() const { return cellWidth >= minCell && cellWidth <= maxCell; }

    static ShelfGridLayout compute(qreal width);
};

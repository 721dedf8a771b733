/*
 * Finds columns, gap and cell width by trial: the count starts from 185 px per column, a 130 px
 * cell plus the 55 px gap, and the best try so far is kept in case no round lands in the band.
 */
#include "pages/bookshelf/logics/shelf_grid.h"

#include <algorithm>
#include <cmath>

namespace {
qreal cellFor(qreal width, int columns, qreal gap) {
    return (width - gap * (columns + 1)) / columns;
}

qreal distanceToBand(qreal cell) {
    if (cell < ShelfGridLayout::minCell)
        return ShelfGridLayout::minCell - cell;
    if (cell > ShelfGridLayout::maxCell)
        return cell - ShelfGridLayout::maxCell;
    return 0;
}
} // namespace

ShelfGridLayout ShelfGridLayout::compute(qreal width) {
    ShelfGridLayout l;
    l.gap = 55;
    l.columns = std::max(1, int(std::floor(width / 185)));
    l.cellWidth = cellFor(width, l.columns, l.gap);
    ShelfGridLayout best = l;
    for (int round = 0; round < maxRounds && !l.inBand(); ++round) {
        // Narrowing the gap widens the cells until another column fits: at 800 px, four cells of
        // 131.25 at gap 55 become five of 124 at gap 30.
        l.gap += l.cellWidth < minCell ? 1 : -1;
        l.columns = std::max(1, int(std::floor(width / (maxCell + l.gap))));
        l.cellWidth = cellFor(width, l.columns, l.gap);
        if (distanceToBand(l.cellWidth) < distanceToBand(best.cellWidth))
            best = l;
        if (l.gap <= 0)
            break;
    }
    if (!l.inBand())
        l = best;
    // Too narrow for the gaps: one cell as wide as what is left, the gaps shrunk to fit.
    if (l.cellWidth < 1) {
        l.columns = 1;
        l.cellWidth = std::max<qreal>(1, width * 0.8);
        l.gap = std::max<qreal>(0, (width - l.cellWidth) / 2);
    }
    return l;
}

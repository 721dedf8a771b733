/*
 * Computes where a draggable box sits, holding positions as page fractions and converting to
 * pixels only for the arithmetic. Each step returns a changed copy, so the caller has to keep the
 * result. A drag runs dragStarted, dragMoved as often as needed, then dragEnded, and needs a
 * layout before it.
 */
#include "pages/book/widgets/editor_search_box_placement.h"

#include <algorithm>

QPointF SearchBoxPlacement::toRatio(QPointF pixels) const {
    // Before the first layout there is no page to divide by, so the result is (0, 0).
    if (page.width() <= 0 || page.height() <= 0)
        return {};
    return {pixels.x() / page.width(), pixels.y() / page.height()};
}

QPointF SearchBoxPlacement::toPixels(QPointF ratio) const {
    return {ratio.x() * page.width(), ratio.y() * page.height()};
}

SearchBoxPlacement SearchBoxPlacement::laidOut(QSizeF pageSize) const {
    SearchBoxPlacement next = *this;
    const bool first = page.width() <= 0 || page.height() <= 0;
    next.page = pageSize;
    if (first) {
        // Converted through next, because this object's page is still empty. A 300 x 180 box on a
        // 1000 x 800 page gets the corner (350, 310), kept as (0.35, 0.3875).
        next.offset =
            next.toRatio({(pageSize.width() - box.width()) / 2, (pageSize.height() - box.height()) / 2});
        next.dragBase = next.offset;
    }
    return next;
}

QPointF SearchBoxPlacement::corner() const {
    return toPixels(offset);
}

SearchBoxPlacement SearchBoxPlacement::dragStarted(QPointF pointer) const {
    SearchBoxPlacement next = *this;
    next.dragStart = toRatio(pointer);
    return next;
}

SearchBoxPlacement SearchBoxPlacement::dragMoved(QPointF pointer) const {
    SearchBoxPlacement next = *this;
    // Measured from the start of the drag, not from the last move: base (350, 310), pressed at
    // (400, 320), pointer now at (450, 300) gives (400, 290).
    const QPointF to = pointer - toPixels(dragStart) + toPixels(dragBase);
    // Raised to the left and top edges first, then lowered to the right and bottom ones: on a
    // page smaller than the box the far edge wins.
    const double x = std::min(std::max(to.x(), 0.0), page.width() - box.width());
    const double y = std::min(std::max(to.y(), 0.0), page.height() - box.height());
    next.offset = toRatio({x, y});
    return next;
}

SearchBoxPlacement SearchBoxPlacement::dragEnded() const {
    SearchBoxPlacement next = *this;
    next.dragBase = offset;
    return next;
}

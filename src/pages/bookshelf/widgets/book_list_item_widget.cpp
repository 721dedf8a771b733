/*
 * Paints one shelf tile from cover sources that the constructor makes, one per book shown. A
 * source's updated signal schedules a repaint, and paintEvent draws whatever image the source
 * holds at that moment.
 */
#include "pages/bookshelf/widgets/book_list_item_widget.h"

#include "appearance/theme_util.h"
#include "pages/bookshelf/logics/book_tile_rules.h"
#include "pages/bookshelf/logics/shelf_grid.h"

#include <QPainter>
#include <QPainterPath>

BookListItemWidget::BookListItemWidget(ShelfItem item, QWidget* parent)
    : QWidget(parent)
    , item_(std::move(item)) {
    setCursor(Qt::PointingHandCursor);
    QList<BookPtr> books;
    if (const auto* book = std::get_if<BookPtr>(&item_))
        books.append(*book);
    else if (const auto* group = std::get_if<GroupPtr>(&item_); group && *group)
        books = BookTileRules::mosaicBooks(**group);
    // The largest tile the shelf lays out; a group's covers take a quarter of it.
    const QSizeF tile(ShelfGridLayout::maxCell, ShelfGridLayout::maxCell / 0.75);
    // 130 by 173.3 px for a lone book, 65 by 86.7 for each cover of a group.
    const QSizeF shown = std::holds_alternative<BookPtr>(item_) ? tile : tile / 2;
    for (const auto& b : books) {
        // A null book still gets a source, with an empty cover, so the books after it keep their
        // places in the mosaic.
        auto* source = new BookCoverSource(b ? b->cover : QString(), shown, this);
        connect(source, &BookCoverSource::updated, this, qOverload<>(&QWidget::update));
        sources_.append(source);
    }
}

void BookListItemWidget::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (ThemeUtil::isDarkMode())
        p.setOpacity(0.85);
    const QRectF box = QRectF(rect()).adjusted(1, 1, -1, -1);
    QPainterPath clip;
    clip.addRoundedRect(box, radius, radius);
    if (!ThemeUtil::isDarkMode()) {
        QPainterPath shadow;
        // Filled before the clip is set, which would cut off the strip one pixel below the tile;
        // the inset of the box leaves room for it.
        shadow.addRoundedRect(box.translated(0, 1), radius, radius);
        p.fillPath(shadow, QColor(0, 0, 0, 24));
    }
    p.setClipPath(clip);
    if (const auto* book = std::get_if<BookPtr>(&item_)) {
        if (!*book)
            return;
        BookCoverPainter painter;
        painter.paintText = (*book)->cover.isEmpty();
        painter.title = BookTileRules::cutTitle((*book)->name);
        painter.author = (*book)->author;
        painter.columnHeight = box.height() - 15;
        painter.paint(p, box, sources_.isEmpty() ? QImage() : sources_.first()->image());
        return;
    }
    p.fillPath(clip, QColor::fromRgba(groupGround));
    // Two columns, 5 px apart and from the edges (no bottom margin); each small cover keeps the
    // tile's proportions.
    const qreal cellW = (box.width() - 15) / 2;
    const qreal cellH = (box.height() - 15) / 2;
    for (int i = 0; i < sources_.size(); ++i) {
        // Even indexes go left and odd ones right, two to a row: on a tile 130 px wide the cells
        // are 56.5 wide, and the fourth begins 66.5 px from the left of the box.
        const QRectF cell(box.left() + 5 + (i % 2) * (cellW + 5), box.top() + 5 + (i / 2) * (cellH + 5),
                          cellW, cellH);
        QPainterPath small;
        small.addRoundedRect(cell, 3, 3);
        p.save();
        // Intersected rather than replaced, so the tile's rounded corners still bound the small
        // covers; the restore below lifts this clip before the next cell.
        p.setClipPath(small, Qt::IntersectClip);
        BookCoverPainter painter;
        painter.paint(p, cell, sources_.at(i)->image());
        p.restore();
    }
}

/*
 * Lets the user drag the tiles of one shelf level into a new order. The logic loads the items,
 * rebuild() turns them into cells for the reorderable list, and finished drags go back to the
 * logic as index moves. The list uses the shelf's own grid calculation, so the tiles sit as they
 * do on the shelf.
 */
#include "pages/bookshelf/widgets/bookshelf_sort_page.h"

#include "appearance/theme_util.h"
#include "base/async.h"
#include "pages/bookshelf/widgets/shelf_grid_widget.h"
#include "pages/bookshelf/widgets/shelf_header_widgets.h"
#include "widget/mouse_hover.h"
#include "widget/reorderable_list.h"
#include "widget/themed_label.h"

#include <QPointer>
#include <QVBoxLayout>

BookshelfSortPage::BookshelfSortPage(const QString& groupId, QWidget* parent)
    : QWidget(parent)
    , logic_(new BookSortLogic(groupId, this))
    , back_(new ShelfBackButton(QStringLiteral("作品排序"), QFont::DemiBold))
    , list_(new ReorderableList) {
    setObjectName(QStringLiteral("/bookSort"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* hintLabel = new ThemedLabel(hint, 12, [] { return ThemeUtil::subtitleColor(); });
    column->addWidget(makeShelfHeader(back_, {hintLabel}));
    column->addWidget(list_, 1);

    list_->setGroundColor([] { return ThemeUtil::containerColor(); });
    // Columns, cell size and gaps all follow from the width through ShelfGridLayout. The side
    // margins equal the column gap, so the space at the edges matches that between tiles.
    list_->setGridRule([](int width) {
        const ShelfGridLayout shelf = ShelfGridLayout::compute(width);
        ReorderableList::Grid grid;
        grid.columns = shelf.columns;
        grid.cell = QSizeF(shelf.cellWidth, shelf.cellHeight());
        grid.columnSpacing = shelf.gap;
        grid.rowSpacing = ShelfGridLayout::rowGap;
        grid.margins =
            QMarginsF(shelf.gap, ShelfGridLayout::edgeMargin, shelf.gap, ShelfGridLayout::edgeMargin);
        return grid;
    });
    // The grid rule places and sizes the tiles, but each cell also lays out its own content, so
    // that has to follow when the grid changes.
    connect(list_, &ReorderableList::gridChanged, this, [this] { applyCellLayout(); });
    QPointer<BookSortLogic> logic(logic_);
    connect(list_, &ReorderableList::reordered, this, [logic](const QList<ReorderableList::Move>& moves) {
        if (!logic)
            return;
        // The list's moves are copied into the logic's own type in the same order, because later
        // indexes can depend on earlier moves.
        QList<BookSortLogic::Move> applied;
        for (const auto& m : moves)
            applied.append({m.oldIndex, m.newIndex});
        fireAndForget(logic->reorder(applied), QStringLiteral("BookSortLogic.reorder"));
    });
    // A load, first or after a failed save, rebuilds the tiles; a saved drag leaves them.
    connect(logic_, &BookSortLogic::changed, this, [this] { rebuild(); });
    fireAndForget(logic_->getData(), QStringLiteral("BookSortLogic.getData"));
}

void BookshelfSortPage::rebuild() {
    QList<QWidget*> tiles;
    for (const ShelfItem& item : logic_->items()) {
        auto* cell = new ShelfCell(item, true, false);
        // Replaces the cover's cursor, since a click does nothing here.
        cell->cover()->setCursor(Qt::ArrowCursor);
        tiles.append(cell);
    }
    list_->setItems(tiles);
    // Freshly made cells have not been given a layout yet, and a rebuild at an unchanged width
    // need not change the grid.
    applyCellLayout();
}

void BookshelfSortPage::applyCellLayout() {
    // Measures the viewport, not the list widget, so the width is that of the area where tiles are
    // laid out.
    const ShelfGridLayout shelf = ShelfGridLayout::compute(list_->viewport()->width());
    for (QWidget* w : list_->items())
        if (auto* cell = qobject_cast<ShelfCell*>(w))
            cell->applyLayout(shelf);
}

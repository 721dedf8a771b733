#pragma once

#include <QColor>
#include <QList>
#include <QMarginsF>
#include <QPoint>
#include <QPointer>
#include <QScrollArea>
#include <QSizeF>
#include <QTimer>

#include <functional>

// A scrolling list of widgets that the user puts in order by dragging them: the drag starts on
// press and move (no long press), the item under the pointer marks where the dragged one will
// go, the others make room, and near the top or bottom edge the list scrolls by itself. On
// release the dragged item settles into its slot and only then is the move reported, once per
// drag; a drop where the drag began reports nothing.
//
// The items are laid out in a grid whose shape the owner gives for the viewport width: one
// column makes a plain list, more columns a wrapping grid.
class ReorderableList : public QScrollArea {
    Q_OBJECT
public:
    struct Grid {
        int columns = 1;
        QSizeF cell;
        qreal columnSpacing = 0;
        qreal rowSpacing = 0;
        QMarginsF margins;
    };
    using GridRule = std::function<Grid(int viewportWidth)>;

    struct Move {
        int oldIndex = 0;
        int newIndex = 0;
    };

    static constexpr int defaultEdgeExtent = 80;

    explicit ReorderableList(QWidget* parent = nullptr);

    void setGridRule(GridRule rule);
    // Replaces the items (taken over, in display order).
    void setItems(const QList<QWidget*>& items);
    // The items in their current order.
    const QList<QWidget*>& items() const { return items_; }
    Grid currentGrid() const { return grid_; }
    // Where the item at `index` sits on the scrolled canvas when at rest.
    QRect slotRect(int index) const;
    // The slot the pointer points at, as a point on the canvas (clamped to the items).
    int slotAt(QPointF canvasPos) const;

    // The ground behind the items, asked at every paint (so it follows the appearance). Moving
    // items need an opaque ground under them, or they leave trails where nothing repaints.
    using GroundColor = std::function<QColor()>;
    void setGroundColor(GroundColor color);

    void setEdgeExtent(int px) { edgeExtent_ = px; }
    // Duration of the settle and of the items making room; 0 moves at once (tests).
    void setAnimationMs(int ms) { animationMs_ = ms; }
    void setAutoScrollInterval(int ms) { autoScroll_.setInterval(ms); }
    // Pixels per tick at the very edge; less further in.
    void setAutoScrollStep(int px) { autoScrollStep_ = px; }

    bool isDragging() const { return dragging_; }
    int dragTarget() const { return target_; }

Q_SIGNALS:
    // The grid was worked out again for a new width or new items.
    void gridChanged();
    // After the settle: the items already stand in their new order.
    void reordered(const QList<ReorderableList::Move>& moves);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void relayout();
    void placeItems(bool animated);
    void watch(QWidget* widget);
    int itemIndexOf(QObject* watched) const;
    void beginDrag();
    void dragTo(QPoint globalPos);
    void endDrag();
    void autoScrollTick();
    void moveWidget(QWidget* widget, QPoint to, bool animated);
    // Where each item stands during the drag: the dragged one in the target slot, the others
    // shifted to make room.
    QList<int> displayOrder() const;

    class Canvas;
    Canvas* canvas_;
    GridRule rule_;
    Grid grid_;
    QList<QWidget*> items_;
    int edgeExtent_ = defaultEdgeExtent;
    int animationMs_ = 160;
    int autoScrollStep_ = 12;
    QTimer autoScroll_;

    // Press and drag state.
    int pressIndex_ = -1;
    QPoint pressGlobal_;
    QPoint grabOffset_;
    QPoint lastGlobal_;
    bool dragging_ = false;
    bool settling_ = false;
    int target_ = -1;
    QPointer<QWidget> dragged_;
    // Bumped by setItems, so that a settle of replaced items reports nothing.
    int generation_ = 0;
};

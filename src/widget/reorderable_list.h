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
//
// Two ways to own the order. With setItems() the list moves the items itself and reports the one
// move of a drag (reordered). With setKeyedRows() the owner keeps the order: each row has a key,
// every time the pointer passes onto another row the owner is asked whether the dragged row moves
// there (it may also change which rows exist, as when a dropped chapter opens a volume) and
// answers by handing the new keys to setKeys(); on release the dragged row settles into the slot
// it holds and reorderDone names it, whether anything moved or not.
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

    // Keyed rows. `factory` makes the widget of a key (the list owns it); `passOver` is asked, with
    // the dragged and the target key, when the pointer comes onto another row, and answers whether
    // it changed the order (then it has called setKeys). `handle` tells whether a press at a point
    // of a row (its own coordinates) may start a drag; without it the whole row can. Presses
    // elsewhere pass on to the row untouched, so rows keep their own clicks.
    using RowFactory = std::function<QWidget*(const QString& key)>;
    using PassOver = std::function<bool(const QString& dragged, const QString& target)>;
    using DragHandle = std::function<bool(const QString& key, QPoint posInRow)>;
    void setKeyedRows(RowFactory factory, PassOver passOver, DragHandle handle = {});
    // The rows in order. Widgets of keys that stay are kept (a drag in progress goes on), new keys
    // get new widgets, widgets of keys that went are deleted.
    void setKeys(const QStringList& keys);
    const QStringList& keys() const { return keys_; }
    QWidget* row(const QString& key) const;
    // The key of the row being dragged, empty when none.
    QString draggedKey() const;

    bool isDragging() const { return dragging_; }
    int dragTarget() const { return target_; }

Q_SIGNALS:
    // The grid was worked out again for a new width or new items.
    void gridChanged();
    // After the settle: the items already stand in their new order.
    void reordered(const QList<ReorderableList::Move>& moves);
    // Keyed rows: the dragged row was released and has settled.
    void reorderDone(const QString& draggedKey);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void relayout(bool animated = false);
    bool keyed() const { return bool(factory_); }
    void placeItems(bool animated);
    void watch(QWidget* widget);
    int itemIndexOf(QObject* watched) const;
    void beginDrag();
    void dragTo(QPoint globalPos);
    void endDrag();
    void endKeyedDrag();
    // The end of a drag once its item has landed: the item looks as before and no drag is on.
    void settle(QWidget* widget);
    QWidget* adopt(QWidget* widget);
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

    // Keyed rows.
    RowFactory factory_;
    PassOver passOver_;
    DragHandle handle_;
    QStringList keys_;
    // The slot last asked about during a drag, so a refused row is not asked again until the
    // pointer has left it.
    int askedSlot_ = -1;
};

/*
 * Lays widgets out on a canvas inside a scroll area and lets the mouse drag one of them to another
 * slot. An event filter on the items and their children turns press, move and release into
 * beginDrag, dragTo and endDrag, while a timer repeats dragTo as the list scrolls near an edge.
 * Without keys a drag changes only target_, and items_ is reordered after the item has landed;
 * keyed rows change order during the drag through setKeys. A landing remembers generation_ and
 * does nothing at its end if that number has changed.
 */
#include "widget/reorderable_list.h"

#include <QApplication>
#include <QGraphicsDropShadowEffect>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPropertyAnimation>
#include <QScrollBar>

#include <algorithm>
#include <cmath>

class ReorderableList::Canvas : public QWidget {
public:
    GroundColor ground;

protected:
    void paintEvent(QPaintEvent* event) override {
        if (!ground)
            return;
        QPainter p(this);
        p.fillRect(event->rect(), ground());
    }
};

ReorderableList::ReorderableList(QWidget* parent)
    : QScrollArea(parent)
    , canvas_(new Canvas) {
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setWidgetResizable(false);
    viewport()->setAutoFillBackground(false);
    setWidget(canvas_);
    // The scroll area fills its widget with the window colour; the ground (when set) paints
    // instead, and without one whatever lies behind the list shows through.
    canvas_->setAutoFillBackground(false);
    autoScroll_.setInterval(16);
    connect(&autoScroll_, &QTimer::timeout, this, [this] { autoScrollTick(); });
    // Until the owner sets a rule, the list is one column of rows 40 px high.
    rule_ = [](int width) {
        Grid g;
        g.cell = QSizeF(width, 40);
        return g;
    };
}

void ReorderableList::setGroundColor(GroundColor color) {
    canvas_->ground = std::move(color);
    canvas_->update();
}

void ReorderableList::setGridRule(GridRule rule) {
    rule_ = std::move(rule);
    relayout();
}

void ReorderableList::setItems(const QList<QWidget*>& items) {
    autoScroll_.stop();
    dragging_ = false;
    settling_ = false;
    pressIndex_ = -1;
    target_ = -1;
    dragged_ = nullptr;
    // A landing still under way for an old item sees the new number and skips its finish.
    ++generation_;
    // The old widgets are deleted before the new list is taken, so `items` must not contain any of
    // them.
    qDeleteAll(items_);
    items_ = items;
    for (QWidget* item : items_) {
        item->setParent(canvas_);
        watch(item);
        item->show();
    }
    relayout();
}

void ReorderableList::setKeyedRows(RowFactory factory, PassOver passOver, DragHandle handle) {
    factory_ = std::move(factory);
    passOver_ = std::move(passOver);
    handle_ = std::move(handle);
    keys_.clear();
    // Clears the rows of the earlier mode and any drag; the new rows come with the next setKeys.
    setItems({});
}

QWidget* ReorderableList::adopt(QWidget* widget) {
    widget->setParent(canvas_);
    watch(widget);
    widget->show();
    return widget;
}

void ReorderableList::setKeys(const QStringList& keys) {
    if (!keyed())
        return;
    // Each key that stays takes its widget out of `old`, so what is left there are the rows that
    // went. From a, b, c to c, a, d: c and a keep their widgets, the factory makes d, and b is
    // left over.
    QHash<QString, QWidget*> old;
    for (int i = 0; i < keys_.size() && i < items_.size(); ++i)
        old.insert(keys_[i], items_[i]);
    QList<QWidget*> next;
    for (const QString& key : keys) {
        QWidget* w = old.take(key);
        next.append(w ? w : adopt(factory_(key)));
    }
    for (QWidget* gone : std::as_const(old)) {
        if (gone == dragged_) {
            // The dragged row itself went away: the drag ends without a report.
            autoScroll_.stop();
            dragging_ = false;
            settling_ = false;
            dragged_ = nullptr;
            // Stops the finish of a landing of this row from resetting a drag begun since.
            ++generation_;
        }
        // It may be the one whose event is being filtered right now.
        gone->hide();
        gone->deleteLater();
    }
    keys_ = keys;
    items_ = next;
    // A press that has not become a drag yet is dropped: its row may have moved.
    pressIndex_ = dragged_ ? int(items_.indexOf(dragged_.data())) : -1;
    // The dragged row may have a new index, and the target goes with it.
    target_ = dragging_ ? pressIndex_ : -1;
    // Rows glide aside only during a drag; otherwise new keys are laid out at once.
    relayout(dragging_);
}

QWidget* ReorderableList::row(const QString& key) const {
    const int i = int(keys_.indexOf(key));
    return i >= 0 && i < items_.size() ? items_[i] : nullptr;
}

QString ReorderableList::draggedKey() const {
    if (!keyed() || !dragged_)
        return {};
    const int i = int(items_.indexOf(dragged_.data()));
    // value() gives an empty string for an index outside the list, so a row no longer listed has
    // no key.
    return keys_.value(i);
}

void ReorderableList::watch(QWidget* widget) {
    // A mouse press goes to the innermost child under the pointer, so the children are filtered as
    // well. Children added after this call are not watched.
    widget->installEventFilter(this);
    for (QWidget* child : widget->findChildren<QWidget*>())
        child->installEventFilter(this);
}

void ReorderableList::resizeEvent(QResizeEvent* event) {
    QScrollArea::resizeEvent(event);
    relayout();
}

void ReorderableList::relayout(bool animated) {
    const int width = viewport()->width();
    grid_ = rule_ ? rule_(width) : Grid{};
    // The row count, slotRect and slotAt all divide by the column count, so it must not be 0.
    grid_.columns = std::max(1, grid_.columns);
    // Rounds up so that a part-filled last row counts: 7 items in 3 columns make (7 + 2) / 3 = 3
    // rows. With cells 40 high, spacing 10 and no margins the canvas is 3 * 40 + 2 * 10 = 140
    // high.
    const int rows = items_.isEmpty() ? 0 : int((items_.size() + grid_.columns - 1) / grid_.columns);
    const qreal height = grid_.margins.top() + grid_.margins.bottom() + rows * grid_.cell.height() +
                         std::max(0, rows - 1) * grid_.rowSpacing;
    canvas_->resize(width, int(std::ceil(height)));
    placeItems(animated);
    Q_EMIT gridChanged();
}

QRect ReorderableList::slotRect(int index) const {
    // Slots run along a row first: with 3 columns, slot 5 is column 2 of row 1, both counted from
    // 0.
    const int col = index % grid_.columns;
    const int row = index / grid_.columns;
    const qreal x = grid_.margins.left() + col * (grid_.cell.width() + grid_.columnSpacing);
    const qreal y = grid_.margins.top() + row * (grid_.cell.height() + grid_.rowSpacing);
    return QRect(int(std::round(x)), int(std::round(y)), int(grid_.cell.width()),
                 int(std::round(grid_.cell.height())));
}

int ReorderableList::slotAt(QPointF p) const {
    if (items_.isEmpty())
        return -1;
    const qreal pitchX = grid_.cell.width() + grid_.columnSpacing;
    const qreal pitchY = grid_.cell.height() + grid_.rowSpacing;
    // A point in the spacing belongs to the nearer cell.
    int col =
        pitchX > 0 ? int(std::floor((p.x() - grid_.margins.left() + grid_.columnSpacing / 2) / pitchX)) : 0;
    // Adding half the spacing moves the border to the middle of the gap. With cells 40 high,
    // spacing 10 and no margin, y = 44 gives floor(49 / 50) = 0 and y = 46 gives floor(51 / 50) =
    // 1.
    int row = pitchY > 0 ? int(std::floor((p.y() - grid_.margins.top() + grid_.rowSpacing / 2) / pitchY)) : 0;
    const int rows = int((items_.size() + grid_.columns - 1) / grid_.columns);
    col = std::clamp(col, 0, grid_.columns - 1);
    row = std::clamp(row, 0, rows - 1);
    // The last row may be part-filled: with 7 items in 3 columns, row 2 and column 2 would be slot
    // 8, which becomes 6, the last item.
    return std::min(int(items_.size()) - 1, row * grid_.columns + col);
}

QList<int> ReorderableList::displayOrder() const {
    // order[slot] is the index of the item shown in that slot. With four items and item 0 dragged
    // to slot 2, the result is 1, 2, 0, 3.
    QList<int> order;
    for (int i = 0; i < items_.size(); ++i)
        order.append(i);
    // Keyed rows stand where the owner put them; the list moves only its own items.
    if (!keyed() && dragging_ && pressIndex_ >= 0 && target_ >= 0)
        order.move(pressIndex_, target_);
    return order;
}

void ReorderableList::moveWidget(QWidget* widget, QPoint to, bool animated) {
    // The animation is found again by its object name, so a widget has at most one of these at a
    // time.
    auto* running =
        widget->findChild<QPropertyAnimation*>(QStringLiteral("reorderMove"), Qt::FindDirectChildrenOnly);
    if (running) {
        // An animation already heading there is left to run, since starting over would restart its
        // easing.
        if (running->endValue().toPoint() == to)
            return;
        running->stop();
        // stop() only schedules the deletion; deleting here makes sure a later search cannot find
        // the stopped animation.
        delete running;
    }
    if (!animated || animationMs_ <= 0 || widget->pos() == to) {
        widget->move(to);
        return;
    }
    auto* anim = new QPropertyAnimation(widget, "pos", widget);
    anim->setObjectName(QStringLiteral("reorderMove"));
    anim->setDuration(animationMs_);
    anim->setEasingCurve(QEasingCurve::OutCubic);
    // With no start value set, the animation begins where the widget stands, so a new target
    // midway causes no jump.
    anim->setEndValue(to);
    anim->start(QAbstractAnimation::DeleteWhenStopped);
}

void ReorderableList::placeItems(bool animated) {
    const QList<int> order = displayOrder();
    for (int slot = 0; slot < order.size(); ++slot) {
        QWidget* w = items_[order[slot]];
        const QRect r = slotRect(slot);
        w->resize(r.size());
        // The pointer places the dragged item. dragging_ stays on until settle(), so a relayout
        // during the landing leaves its position alone too.
        if (dragging_ && w == dragged_)
            continue;
        moveWidget(w, r.topLeft(), animated);
    }
}

int ReorderableList::itemIndexOf(QObject* watched) const {
    // Climbs from the widget that got the event to the item that holds it, and gives -1 if the
    // canvas comes first.
    for (QObject* o = watched; o && o != canvas_; o = o->parent()) {
        const int i = int(items_.indexOf(static_cast<QWidget*>(o)));
        if (i >= 0 && o->isWidgetType())
            return i;
    }
    return -1;
}

bool ReorderableList::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto* me = static_cast<QMouseEvent*>(event);
        if (me->button() != Qt::LeftButton || settling_ || dragging_)
            break;
        pressIndex_ = itemIndexOf(watched);
        pressGlobal_ = me->globalPosition().toPoint();
        if (pressIndex_ >= 0 && keyed() && handle_) {
            QWidget* row = items_[pressIndex_];
            if (!handle_(keys_.value(pressIndex_), row->mapFromGlobal(pressGlobal_))) {
                // Not on the handle: the row keeps the press for its own clicks.
                pressIndex_ = -1;
                break;
            }
        }
        // An accepted press is kept from the widget under the pointer, because it may become a
        // drag.
        return pressIndex_ >= 0;
    }
    case QEvent::MouseMove: {
        auto* me = static_cast<QMouseEvent*>(event);
        if (pressIndex_ < 0 || !(me->buttons() & Qt::LeftButton))
            break;
        const QPoint global = me->globalPosition().toPoint();
        if (!dragging_) {
            // Both axes are added up, so a movement of (3, 4) counts as 7. Shorter movements are
            // swallowed without starting a drag.
            if ((global - pressGlobal_).manhattanLength() < QApplication::startDragDistance())
                return true;
            beginDrag();
        }
        dragTo(global);
        return true;
    }
    case QEvent::MouseButtonRelease: {
        auto* me = static_cast<QMouseEvent*>(event);
        if (me->button() != Qt::LeftButton || pressIndex_ < 0)
            break;
        if (dragging_) {
            endDrag();
        } else {
            pressIndex_ = -1;
        }
        return true;
    }
    default:
        break;
    }
    return QScrollArea::eventFilter(watched, event);
}

void ReorderableList::beginDrag() {
    dragging_ = true;
    target_ = pressIndex_;
    // The pointer starts over the row's own slot, so the owner is not asked until it reaches
    // another.
    askedSlot_ = pressIndex_;
    dragged_ = items_[pressIndex_];
    dragged_->setProperty("reorderDragging", true);
    dragged_->update();
    // Measured from the press, not from where the drag threshold was passed, so the grabbed point
    // stays under the pointer. A press at (30, 110) on an item at (0, 80) gives (30, 30); with the
    // pointer at (30, 150) the item goes to (0, 120).
    grabOffset_ = canvas_->mapFromGlobal(pressGlobal_) - dragged_->pos();
    dragged_->raise();
    // A plain shadow under the lifted item.
    auto* shadow = new QGraphicsDropShadowEffect(dragged_);
    shadow->setBlurRadius(16);
    shadow->setOffset(0, 2);
    shadow->setColor(QColor(0, 0, 0, 60));
    // The widget takes ownership of the effect, and settle() deletes it by setting a null one.
    dragged_->setGraphicsEffect(shadow);
    autoScroll_.start();
}

void ReorderableList::dragTo(QPoint globalPos) {
    // Kept for autoScrollTick, which repeats the drag at this point when the mouse itself does not
    // move.
    lastGlobal_ = globalPos;
    if (!dragged_)
        return;
    const QPoint onCanvas = canvas_->mapFromGlobal(globalPos);
    dragged_->move(onCanvas - grabOffset_);
    const int slot = slotAt(onCanvas);
    if (keyed()) {
        const int own = int(items_.indexOf(dragged_.data()));
        if (slot < 0 || slot == askedSlot_)
            return;
        // Also recorded over the row's own slot, so that a row that refused is asked again once
        // the pointer has left it and come back.
        askedSlot_ = slot;
        if (slot == own || !passOver_)
            return;
        // Copies of the keys, because passOver_ can replace keys_ through setKeys before it
        // returns.
        const QString dragged = keys_.value(own);
        const QString target = keys_.value(slot);
        // An accepted move has already come back through setKeys.
        if (passOver_(dragged, target) && dragged_)
            askedSlot_ = int(items_.indexOf(dragged_.data()));
        return;
    }
    // Only the target changes here; items_ keeps its order until the drop has landed.
    if (slot >= 0 && slot != target_) {
        target_ = slot;
        placeItems(true);
    }
}

void ReorderableList::autoScrollTick() {
    if (!dragging_)
        return;
    const int y = viewport()->mapFromGlobal(lastGlobal_).y();
    const int h = viewport()->height();
    QScrollBar* bar = verticalScrollBar();
    // The step grows toward the edge. With an extent of 80 and a step of 12, a pointer 20 px below
    // the top scrolls up ceil(12 * 60 / 80) = 9 px per tick; at the edge or beyond it, the full
    // 12.
    int delta = 0;
    if (y < edgeExtent_)
        delta = -int(std::ceil(autoScrollStep_ * std::min(1.0, qreal(edgeExtent_ - y) / edgeExtent_)));
    else if (y > h - edgeExtent_)
        delta = int(std::ceil(autoScrollStep_ * std::min(1.0, qreal(y - (h - edgeExtent_)) / edgeExtent_)));
    if (delta == 0)
        return;
    const int before = bar->value();
    // The bar clamps the value to its range, so an unchanged value means the end is reached. After
    // a real scroll the same pointer position lies over another part of the canvas, so the slot is
    // worked out again.
    bar->setValue(before + delta);
    if (bar->value() != before)
        dragTo(lastGlobal_);
}

void ReorderableList::endDrag() {
    autoScroll_.stop();
    if (keyed()) {
        endKeyedDrag();
        return;
    }
    // Copied because settle() resets both members before the move is applied.
    const int from = pressIndex_;
    const int to = target_;
    // Becomes null if the item is deleted during the landing.
    QPointer<QWidget> widget = dragged_;
    settling_ = true;
    const int generation = generation_;
    const auto finish = [this, from, to, widget, generation] {
        if (generation != generation_)
            return;
        // Runs before the index check, so the drag state is cleared even when no move can be made.
        settle(widget);
        if (from < 0 || to < 0 || from >= items_.size() || to >= items_.size())
            return;
        if (from == to) {
            placeItems(false);
            return;
        }
        // The list is changed before the signal goes out, so a receiver that reads items() finds
        // the new order.
        items_.move(from, to);
        placeItems(false);
        Q_EMIT reordered({Move{from, to}});
    };
    if (!widget || animationMs_ <= 0) {
        finish();
        return;
    }
    auto* anim = new QPropertyAnimation(widget, "pos", this);
    anim->setDuration(animationMs_);
    anim->setEasingCurve(QEasingCurve::OutCubic);
    anim->setEndValue(slotRect(to).topLeft());
    connect(anim, &QPropertyAnimation::finished, this, finish);
    anim->start(QAbstractAnimation::DeleteWhenStopped);
}

void ReorderableList::settle(QWidget* widget) {
    if (widget) {
        widget->setGraphicsEffect(nullptr);
        widget->setProperty("reorderDragging", false);
        widget->update();
    }
    dragging_ = false;
    settling_ = false;
    pressIndex_ = -1;
    target_ = -1;
    dragged_ = nullptr;
}

void ReorderableList::endKeyedDrag() {
    QPointer<QWidget> widget = dragged_;
    settling_ = true;
    const int generation = generation_;
    const auto finish = [this, widget, generation] {
        if (generation != generation_)
            return;
        // Looked up only now, because setKeys may have moved the row during the landing. A row
        // that is gone gives -1, and no signal is sent.
        const int index = widget ? int(items_.indexOf(widget.data())) : -1;
        const QString key = keys_.value(index);
        settle(widget);
        askedSlot_ = -1;
        // Puts the row exactly into its slot, even if that slot changed while the animation ran.
        placeItems(false);
        if (index >= 0)
            Q_EMIT reorderDone(key);
    };
    const int index = widget ? int(items_.indexOf(widget.data())) : -1;
    // With nothing to animate the drag ends at once, before this call returns.
    if (!widget || index < 0 || animationMs_ <= 0) {
        finish();
        return;
    }
    auto* anim = new QPropertyAnimation(widget, "pos", this);
    anim->setDuration(animationMs_);
    anim->setEasingCurve(QEasingCurve::OutCubic);
    anim->setEndValue(slotRect(index).topLeft());
    connect(anim, &QPropertyAnimation::finished, this, finish);
    anim->start(QAbstractAnimation::DeleteWhenStopped);
}

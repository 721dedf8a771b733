#pragma once

#include "event/event_bus.h"
#include "pages/spelling/logics/spelling_entry_geometry.h"

#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <memory>

class OverlayHost;
class SpellingLogic;

// The round bubble that floats over the whole window while a room is joined on this device: "排行"
// while the contest runs, else "等待". A tap leads to the ranking or back into the room; a drag
// moves it, and on release (and when the window is resized) it glides to the nearer side edge.
class SpellingEntryBubble : public QWidget {
    Q_OBJECT
public:
    // `area`: the overlay the bubble floats over; it follows that overlay's size.
    // `geometry` is shared with the entry: a bubble still fading out may outlive it.
    SpellingEntryBubble(std::shared_ptr<SpellingEntryGeometry> geometry, QWidget* area,
                        QWidget* parent = nullptr);
    ~SpellingEntryBubble() override;

    // Room around the 50 px card for its shadow (spread 1, blur 2).
    static constexpr int shadowMargin = 4;
    // The card within the widget.
    QRectF cardRect() const;

    QString text() const;
    bool isGliding() const { return glide_.isActive(); }
    // Places the bubble for the overlay's current size.
    void relayout();
    // The glide after a drag or a resize.
    void startGlide();
    void tap();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::shared_ptr<SpellingEntryGeometry> geometry_;
    QPointer<QWidget> area_;
    QTimer glide_;
    EventBus::Subscription roomSub_;
    QPoint pressGlobal_;
    bool pressed_ = false;
    bool dragging_ = false;
};

// The floating entry of a window, held by the rooms' presenter of that window. It keeps its place
// from one room to the next.
class SpellingGlobalEntry {
public:
    static inline const QString tag = QStringLiteral("spellingGlobalEntry");

    // Floats the bubble over `host`; dismiss() takes it from there.
    void show(OverlayHost& host);
    void dismiss();
    bool isShow() const { return isShow_; }
    SpellingEntryGeometry& geometry() { return *geometry_; }
    // The bubble on the overlay, null while hidden.
    SpellingEntryBubble* bubble() const { return bubble_; }

private:
    std::shared_ptr<SpellingEntryGeometry> geometry_ = std::make_shared<SpellingEntryGeometry>();
    bool isShow_ = false;
    QPointer<SpellingEntryBubble> bubble_;
    QPointer<OverlayHost> host_;
};

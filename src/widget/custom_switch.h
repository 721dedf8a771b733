#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QPointF>

#include <functional>

class QVariantAnimation;

// The program's on/off switch: a 42 x 24 track with a white thumb. It never changes its own value:
// a tap or a drag asks the owner for the opposite value through the change callback, and the
// switch shows whatever value the owner sets next. A drag decides by the half-way mark.
class CustomSwitch : public QAbstractButton {
    Q_OBJECT
public:
    using ChangeCallback = std::function<void(bool)>;

    static constexpr int trackWidth = 42;
    static constexpr int trackHeight = 24;
    // Pixels of thumb travel: a drag moves the position by delta / travel.
    static constexpr double travel = 18;

    // Where a drag counts from: the point at which it is recognised (every caller), or the press.
    enum class DragStartBehavior { start, down };

    explicit CustomSwitch(bool value, ChangeCallback onChanged = {},
                          DragStartBehavior dragStartBehavior = DragStartBehavior::start,
                          QWidget* parent = nullptr);

    bool value() const { return value_; }
    // The owner's new value; the thumb animates to it (eased after a tap, linear after a drag).
    void setValue(bool value);
    void setOnChanged(ChangeCallback onChanged) { onChanged_ = std::move(onChanged); }
    void setDragStartBehavior(DragStartBehavior behavior) { dragStartBehavior_ = behavior; }

    // The thumb's position, 0 off to 1 on, and the pressed stretch, 0 to 1.
    double position() const { return position_; }
    double reaction() const { return reaction_; }

    // Full-way durations of the thumb and the press stretch (tests shorten them).
    static void setDurations(int positionMs, int reactionMs);

    // The thumb's left and right edges for a visual position p and reaction r.
    static std::pair<double, double> thumbEdges(double p, double r);
    // The track's colour at a position.
    static QColor trackColor(double position, bool dark, bool highContrast = false);

    QSize sizeHint() const override { return {trackWidth, trackHeight}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    // Assistive technology sees a checkable button; its press and toggle actions ask the owner,
    // like a tap, and the checked state follows the owner's value only.
    void nextCheckState() override;
    void checkStateSet() override;

private:
    void handleTap();
    void handleDragEnd();
    void animatePosition(double to, bool linear);
    void animateReaction(double to);
    void syncChecked();
    bool rightToLeft() const { return layoutDirection() == Qt::RightToLeft; }

    bool value_;
    ChangeCallback onChanged_;
    DragStartBehavior dragStartBehavior_;
    double position_;
    double reaction_ = 0;
    bool pendingPositionAnimation_ = false;
    bool syncingChecked_ = false;
    bool pressed_ = false;
    bool dragging_ = false;
    QPointF pressPos_;
    double lastX_ = 0;
    QVariantAnimation* positionAnimation_;
    QVariantAnimation* reactionAnimation_;
};

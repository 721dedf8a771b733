#pragma once

#include <QWidget>

#include <functional>

// The wrapper of every clickable item: it knows whether the pointer is over it, shows a cursor,
// and reports left and right clicks with the window position stored at the press. Its whole box
// takes clicks, also where the content draws nothing.
class MouseHover : public QWidget {
    Q_OBJECT
public:
    // The element is the wrapper itself (callers attach pop-ups to it); the point is in window
    // coordinates.
    using TapCallback = std::function<void(QWidget* element, QPoint windowPos)>;

    explicit MouseHover(QWidget* parent = nullptr);
    // Wraps `content`, which fills the box and leaves every click to the wrapper.
    explicit MouseHover(QWidget* content, QWidget* parent);

    void setContent(QWidget* content);
    QWidget* content() const { return content_; }

    void setOnTap(TapCallback callback) { onTap_ = std::move(callback); }
    void setOnSecondaryTap(TapCallback callback) { onSecondaryTap_ = std::move(callback); }
    void setHoverCursor(const QCursor& cursor) { setCursor(cursor); }

    bool isHovered() const { return hovered_; }
    QPoint lastPressPosition() const { return pressPos_; }

    QSize sizeHint() const override;

Q_SIGNALS:
    void hoverChanged(bool hovered);

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    // A wrapper nobody named takes the text its content shows, so that it can be found by what
    // it says (screen readers, the journeys).
    void showEvent(QShowEvent* event) override;

private:
    void setHovered(bool hovered);

    QWidget* content_ = nullptr;
    TapCallback onTap_;
    TapCallback onSecondaryTap_;
    bool hovered_ = false;
    QPoint pressPos_;
    Qt::MouseButton pressedButton_ = Qt::NoButton;
};

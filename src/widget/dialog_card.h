#pragma once

#include "widget/mouse_hover.h"

#include <functional>

class QPainter;
class QVBoxLayout;
class QHBoxLayout;

// A filled 76 x 30 button of a dialog card. Its colours are read at paint time.
class DialogButton : public MouseHover {
    Q_OBJECT
public:
    enum class Kind { cancel, confirm };

    DialogButton(const QString& text, Kind kind, QWidget* parent = nullptr);

    QString text() const { return text_; }
    Kind kind() const { return kind_; }
    QSize sizeHint() const override { return {76, 30}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString text_;
    Kind kind_;
};

// The close cross of a dialog card: closes the dialog and calls nothing.
class DialogCloseCross : public MouseHover {
    Q_OBJECT
public:
    explicit DialogCloseCross(QWidget* parent = nullptr);
    QSize sizeHint() const override { return {34, 34}; }

protected:
    void paintEvent(QPaintEvent* event) override;
};

// The look most dialogs share: a card at most 350 wide in the container colour with a shadow,
// a title row with the close cross, a content area and a right-aligned row of buttons.
class DialogCard : public QWidget {
    Q_OBJECT
public:
    static constexpr int maxWidth = 350;
    // Room around the card for its shadow.
    static constexpr int shadowMargin = 10;

    DialogCard(const QString& title, QWidget* content, QWidget* parent = nullptr);

    // A button that closes the dialog first and then calls `callback` (when set).
    DialogButton* addButton(const QString& text, DialogButton::Kind kind, std::function<void()> callback);
    // Leaves the gap before the next button without a button (a hidden cancel button).
    void addButtonGap();

    // Puts `header` (taken over) in place of the title, for cards whose title row holds controls.
    void setHeader(QWidget* header);

    // Space around the content (30, 25, 30, 10 unless changed), for cards with wide content.
    void setContentMargins(int left, int top, int right, int bottom);
    // Space around the button row (0, 15, 20, 25 unless changed); a card without buttons may
    // give it none, so that its content ends the card.
    void setButtonRowMargins(int left, int top, int right, int bottom);

    QWidget* contentArea() const { return contentArea_; }
    DialogCloseCross* closeCross() const { return cross_; }
    // The card's own box inside the shadow margin.
    QRect cardRect() const;
    // The card's shadow and fill, for cards laid out otherwise.
    static void paintCardBackground(QPainter& painter, const QRectF& card);

protected:
    // The bare frame, for cards laid out otherwise: the shadow margin, the card's fill and the
    // close cross on the first row of frame(); the card adds its own rows below it. Such a card
    // has no content area and no button row of its own.
    struct FrameOnly {};
    DialogCard(FrameOnly, QWidget* parent);

    QVBoxLayout* frame() const { return frame_; }
    // Adds the row of the title (16 px, medium, 30 px in from the left) to the frame; the card may
    // put more into it.
    QHBoxLayout* addTitleRow(const QString& title);

    void paintEvent(QPaintEvent* event) override;

private:
    QVBoxLayout* frame_;
    DialogCloseCross* cross_;
    QWidget* contentArea_ = nullptr;
    QWidget* title_ = nullptr;
    QVBoxLayout* contentBox_ = nullptr;
    QHBoxLayout* buttonRow_ = nullptr;
    bool firstButton_ = true;
};

#pragma once

#include <QWidget>

class QGraphicsOpacityEffect;
class QPropertyAnimation;

// The toast on screen: text only, at the bottom centre of the window, in at most maxLines lines (a
// server's message may run to any length); pointer events pass through.
class ToastView : public QWidget {
    Q_OBJECT
public:
    explicit ToastView(QWidget* parent);

    static constexpr int maxLines = 6;

    QString text() const { return text_; }
    void present(const QString& text, int fadeMs);
    void leave(int fadeMs);
    void finish();
    // Places it at the bottom centre of the parent.
    void reposition();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void fade(qreal to, int ms);

    QString text_;
    QString shown_; // text_ wrapped to the toast's width, the last line elided
    QGraphicsOpacityEffect* effect_;
    QPropertyAnimation* animation_;
};

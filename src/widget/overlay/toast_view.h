#pragma once

#include <QWidget>

class QGraphicsOpacityEffect;
class QPropertyAnimation;

// The toast on screen: text only, at the bottom centre of the window; pointer events pass through.
class ToastView : public QWidget {
    Q_OBJECT
public:
    explicit ToastView(QWidget* parent);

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
    QGraphicsOpacityEffect* effect_;
    QPropertyAnimation* animation_;
};

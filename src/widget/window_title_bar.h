#pragma once

#include <QWidget>

// The caption strip of the frameless window: dragging it moves the window; its buttons minimise
// and close. Close goes through QWidget::close, so the window's close handling still applies.
class WindowTitleBar : public QWidget {
    Q_OBJECT
public:
    explicit WindowTitleBar(const QString& title, QWidget* parent = nullptr);

    static constexpr int barHeight = 40;
    QSize sizeHint() const override;

Q_SIGNALS:
    void minimiseRequested();
    void closeRequested();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QString title_;
    // A manual move where the window system offers no move of its own.
    QPoint dragOffset_;
    bool dragging_ = false;
};

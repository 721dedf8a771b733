#pragma once

#include <QWidget>

// Wraps the overlay host, and so every page, dialog and toast. The program sizes its text in
// pixels, so the system's text-size setting never enlarges it: the scale stays at `maxScale`.
// Without a child the box is 0 x 0.
class MaxScaleTextWidget : public QWidget {
    Q_OBJECT
public:
    explicit MaxScaleTextWidget(QWidget* child = nullptr, qreal maxScale = 1.0, QWidget* parent = nullptr);

    void setChild(QWidget* child);
    QWidget* child() const { return child_; }
    qreal maxScale() const { return maxScale_; }

    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QWidget* child_ = nullptr;
    qreal maxScale_;
};

#pragma once

#include <QWidget>

// The slim slider of the image and settings dialogs: a 2-px track, inactive in the placeholder
// colour and active in the accent colour, with a round thumb of radius 6. A press jumps to the
// pointer; every movement is reported, and the release once more.
class ThinSlider : public QWidget {
    Q_OBJECT
public:
    ThinSlider(double minimum, double maximum, double value, QWidget* parent = nullptr);

    double value() const { return value_; }
    double minimum() const { return min_; }
    double maximum() const { return max_; }
    // Sets the shown value (held within the range) without reporting it.
    void setValue(double value);
    bool isDragging() const { return dragging_; }
    // The value under a point of the widget.
    double valueAt(double x) const;

    QSize sizeHint() const override { return {100, 20}; }

Q_SIGNALS:
    void moved(double value);
    void released(double value);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    double min_;
    double max_;
    double value_;
    bool dragging_ = false;
};

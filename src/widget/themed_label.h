#pragma once

#include <QColor>
#include <QWidget>

#include <functional>

// One line of text whose colour is asked for at every paint, so it follows the appearance.
class ThemedLabel : public QWidget {
    Q_OBJECT
public:
    using ColorSource = std::function<QColor()>;

    ThemedLabel(const QString& text, int pixelSize, ColorSource color, QWidget* parent = nullptr);

    QString text() const { return text_; }
    void setText(const QString& text);
    void setWeight(QFont::Weight weight);
    void setAlignment(Qt::Alignment alignment);
    QColor color() const { return color_ ? color_() : QColor(Qt::black); }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString text_;
    ColorSource color_;
    Qt::Alignment alignment_ = Qt::AlignLeft | Qt::AlignVCenter;
};

#pragma once

#include <QColor>
#include <QImage>
#include <QWidget>

// A vector icon from the assets, drawn `size` wide with its aspect ratio kept, every drawn pixel
// taking the one colour while keeping its own transparency.
class SvgAssetWidget : public QWidget {
    Q_OBJECT
public:
    // `color` is read when the icon paints, so a themed icon follows the appearance.
    using ColorSource = std::function<QColor()>;

    SvgAssetWidget(const QString& assetPath, qreal size, ColorSource color, QWidget* parent = nullptr);
    SvgAssetWidget(const QString& assetPath, qreal size, const QColor& color, QWidget* parent = nullptr);

    // What an icon means when it stands alone on a button ("关闭" for the cross), for its
    // accessible name; empty for icons that only decorate.
    static QString meaning(const QString& assetPath);

    // The icon as an image `width` logical pixels wide at the device pixel ratio; null when the
    // asset cannot be read or the path is empty. A path without a scheme is taken from the
    // compiled-in assets.
    static QImage render(const QString& assetPath, qreal width, const QColor& color, qreal dpr = 1.0);
    // Where the icon draws inside a box of `box` size: centred, `width` wide.
    static QRectF iconRect(const QSizeF& box, const QSizeF& svgSize, qreal width);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString path_;
    qreal size_;
    ColorSource color_;
};

#pragma once

#include <QColor>
#include <QWidget>

#include <functional>
#include <optional>

class OverlayHost;

class QLineEdit;

// Picks a colour by a saturation-value square with hue and opacity sliders, or by typing its
// hexadecimal code, over a sample of body text on the caller's background. "确定" closes and then
// hands back the colour; the cross, "取消" and Esc return nothing, a click on the mask does nothing.
struct ColorPickerDialog {
    // Builds the view drawn behind the sample text (taken over by the dialog); none leaves it plain.
    std::function<QWidget*()> background;
    QColor initialColor;
    std::function<void(QColor)> onResult;

    quint64 show(OverlayHost& host) const;

    static constexpr int maxWidth = 400;

    // The field's input rule: upper case, then only the leading "#" and up to eight hex digits.
    static QString filterHexInput(const QString& text);
    // Exactly 3 (each doubled, opaque), 6 (opaque) or 8 (alpha first) digits after an optional "#".
    static std::optional<QRgb> parseHex(const QString& text);
    // Eight upper-case digits, alpha first, without "#".
    static QString hexText(QRgb color);
    // Two ideographic spaces, then "正文内容示例" fifteen times joined by "，".
    static QString sampleText();
};

// The picker area: a saturation-value square for the current hue, a disc of the current colour,
// and the hue and opacity sliders. It keeps the colour it was given bit for bit until the user
// moves it.
class ColorPickerArea : public QWidget {
    Q_OBJECT
public:
    explicit ColorPickerArea(QRgb color, QWidget* parent = nullptr);

    QRgb color() const { return color_; }
    // Moves the picker to the colour without reporting it.
    void setColor(QRgb color);

    // Where the parts lie, in widget coordinates.
    QRectF squareRect() const;
    QRectF discRect() const;
    QRectF hueRect() const;
    QRectF alphaRect() const;

    QSize sizeHint() const override;

Q_SIGNALS:
    // The user moved the picker.
    void colorPicked(QRgb color);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    enum class Part { none, square, hue, alpha };
    void pickAt(QPointF pos);
    void updateFromHsv();

    QRgb color_;
    double hue_ = 0; // 0..360
    double sat_ = 0;
    double val_ = 0;
    double alpha_ = 1;
    Part dragging_ = Part::none;
};

// The dialog's body: the picker, the hexadecimal field and the preview.
class ColorPickerView : public QWidget {
    Q_OBJECT
public:
    ColorPickerView(QWidget* background, QRgb initialColor, QWidget* parent = nullptr);

    QRgb currentColor() const { return currentColor_; }
    ColorPickerArea* picker() const { return picker_; }
    QLineEdit* hexField() const { return field_; }
    QWidget* preview() const { return preview_; }

private:
    void changeColor(QRgb color);

    QRgb currentColor_;
    ColorPickerArea* picker_;
    QLineEdit* field_;
    QWidget* preview_;
    bool writingField_ = false;
};

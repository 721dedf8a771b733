#pragma once

#include <QColor>
#include <QStringList>
#include <QWidget>

#include <functional>

class CustomSwitch;
class EditorConfigLogic;
class MouseHover;
class ThemedLabel;

// The row controls of the editor settings panel. Each shows what its owner gives it and calls its
// callback; none keeps a setting. The panel updates them in place on every change of the editor
// configuration, so a control in the middle of an animation or a drag keeps its state.

// A 55-px row: the title at the left, the control at the right.
class SettingRow : public QWidget {
    Q_OBJECT
public:
    static constexpr int rowHeight = 55;
    static constexpr int sidePadding = 20;

    explicit SettingRow(const QString& title, QWidget* parent = nullptr);
    QString title() const;

protected:
    // Puts the control at the right end of the row.
    void addTrailing(QWidget* control);

private:
    ThemedLabel* title_;
};

class SwitchItem : public SettingRow {
    Q_OBJECT
public:
    SwitchItem(const QString& title, bool value, std::function<void(bool)> onChanged,
               QWidget* parent = nullptr);
    void setValue(bool value);
    CustomSwitch* switchControl() const { return switch_; }

private:
    CustomSwitch* switch_;
};

// The whole row is one tap target; the value text sits after the title.
class ArrowItem : public SettingRow {
    Q_OBJECT
public:
    // The value and the arrow in the side panels' subtitle colour, made readable over `config`'s page.
    ArrowItem(const QString& title, const QString& valueText, std::function<void()> onTap,
              EditorConfigLogic* config, QWidget* parent = nullptr);
    void setValueText(const QString& text);
    QString valueText() const;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    ThemedLabel* value_;
    std::function<void()> onTap_;
    bool pressed_ = false;
};

// A continuous 0..100 slider, 100 px wide: a 2-px track and a round thumb of radius 6. A press
// beside the thumb jumps there; a press on the thumb drags it from where it is.
class SettingSlider : public QWidget {
    Q_OBJECT
public:
    static constexpr int thumbRadius = 6;

    explicit SettingSlider(double value, QWidget* parent = nullptr);
    double value() const { return value_; }
    void setValue(double value);
    // Where a value sits and what value a point means, in this widget's coordinates.
    double xOf(double value) const;
    double valueAt(double x) const;

Q_SIGNALS:
    void moved(double value);
    void released();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void moveTo(double value);

    double value_;
    bool dragging_ = false;
    double grabOffset_ = 0;
};

// Reports every movement.
class SliderItem : public SettingRow {
    Q_OBJECT
public:
    SliderItem(const QString& title, double value, std::function<void(double)> onChanged,
               QWidget* parent = nullptr);
    void setValue(double value);
    SettingSlider* slider() const { return slider_; }

private:
    SettingSlider* slider_;
};

// Keeps the position it shows to itself while dragged and commits it on release, only when it
// differs from the owner's value. The owner's later values do not move it.
class DelayedSliderItem : public SettingRow {
    Q_OBJECT
public:
    DelayedSliderItem(const QString& title, double value, std::function<void(double)> onCommit,
                      QWidget* parent = nullptr);
    // The owner's value; the slider keeps showing its own.
    void setValue(double value) { value_ = value; }
    // Starts again from the owner's value (the row came back into the list).
    void reset(double value);
    double internalValue() const { return internalValue_; }
    SettingSlider* slider() const { return slider_; }

private:
    SettingSlider* slider_;
    double value_;
    double internalValue_;
    std::function<void(double)> onCommit_;
};

// A value box that opens the drop-down list; the chosen row's index goes to the callback.
class DropdownSelectorItem : public SettingRow {
    Q_OBJECT
public:
    DropdownSelectorItem(const QString& title, const QStringList& values, int selectedIndex, int listWidth,
                         std::function<void(int)> onSelected, QWidget* parent = nullptr);
    void setValues(const QStringList& values, int selectedIndex);
    void setLineColor(const QColor& color);
    QColor lineColor() const { return lineColor_; }
    QStringList values() const { return values_; }
    int selectedIndex() const { return selectedIndex_; }
    int listWidth() const { return listWidth_; }
    // The shown text: the selected value, "" when the index lies outside the values.
    QString shownText() const;
    MouseHover* valueBox() const { return box_; }

private:
    QStringList values_;
    int selectedIndex_;
    int listWidth_;
    QColor lineColor_;
    std::function<void(int)> onSelected_;
    MouseHover* box_;
};

// "点击开启网格线" and four cells reporting the ruled-line styles 1 to 4.
class GridLineSelectorItem : public QWidget {
    Q_OBJECT
public:
    GridLineSelectorItem(int selectedStyle, std::function<void(int)> onTap, const QColor& frameColor,
                         EditorConfigLogic* config, QWidget* parent = nullptr);
    void setSelectedStyle(int style);
    void setFrameColor(const QColor& color);
    int selectedStyle() const { return selected_; }
    QList<MouseHover*> cells() const { return cells_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void layoutCells();

    int selected_;
    QColor frameColor_;
    QList<MouseHover*> cells_;
};

// A 1-px rule between groups of rows, in a colour read when it paints.
class SettingDivider : public QWidget {
    Q_OBJECT
public:
    explicit SettingDivider(std::function<QColor()> color, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::function<QColor()> color_;
};

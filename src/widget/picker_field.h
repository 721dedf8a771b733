#pragma once

#include "widget/mouse_hover.h"

#include <functional>

// A field of the pickers: its value at the left, a drop-down arrow at the right, a separator line
// along its bottom and the hand cursor. The value is read at paint time.
class PickerField : public MouseHover {
    Q_OBJECT
public:
    explicit PickerField(std::function<QString()> value, QWidget* parent = nullptr);
    QString value() const { return value_(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::function<QString()> value_;
};

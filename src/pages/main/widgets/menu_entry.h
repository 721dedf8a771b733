#pragma once

#include "widget/mouse_hover.h"

#include <functional>

// An entry of the side bar: a 16 px icon and its label, a white ground under the pointer and the
// blue gradient while selected.
class MenuEntry : public MouseHover {
    Q_OBJECT
public:
    MenuEntry(const QString& icon, const QString& label, std::function<bool()> selected,
              QWidget* parent = nullptr);

    static constexpr QRgb selectedInk = 0xFF3A69B6;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString icon_;
    QString label_;
    std::function<bool()> selected_;
};

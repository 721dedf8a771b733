#pragma once

#include "widget/mouse_hover.h"

#include <functional>

// One of the icons at the foot of the side bar: 18 px, blue under the pointer, with a red dot at
// its top right while `redDot` says so.
class BottomIcon : public MouseHover {
    Q_OBJECT
public:
    BottomIcon(const QString& icon, const QString& meaning, std::function<bool()> redDot,
               QWidget* parent = nullptr);
    bool showsRedDot() const { return redDot_ && redDot_(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString icon_;
    std::function<bool()> redDot_;
};

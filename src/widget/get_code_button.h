#pragma once

#include "logic/get_code_button_controller.h"
#include "widget/mouse_hover.h"

#include <functional>

// The text button "获取验证码" at the right end of a code field: accent blue while it takes
// clicks, grey while not (a click is then swallowed). Its owner drives the countdown through the
// controller, which the button attaches to itself.
class GetCodeButton : public MouseHover {
    Q_OBJECT
public:
    GetCodeButton(GetCodeButtonController& controller, std::function<void()> onTap,
                  QWidget* parent = nullptr);

    GetCodeButtonState* state() const { return state_; }
    QSize sizeHint() const override;

    static constexpr QRgb disabledColor = 0xFFB8BDCC;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    GetCodeButtonState* state_;
    bool shownClickable_ = true;
};

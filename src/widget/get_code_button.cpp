#include "widget/get_code_button.h"

#include "appearance/accent_color.h"

#include "appearance/theme_util.h"
#include "widget/pixel_font.h"

#include <QFontMetrics>
#include <QPainter>

#include <algorithm>

GetCodeButton::GetCodeButton(GetCodeButtonController& controller, std::function<void()> onTap,
                             QWidget* parent)
    : MouseHover(parent)
    , state_(new GetCodeButtonState(this)) {
    controller.attach(state_);
    setFont(pixelSized(font(), 14));
    setHoverCursor(Qt::PointingHandCursor);
    setAccessibleName(state_->text());
    // The colour follows the flag when the button rebuilds, not when the flag alone is set.
    connect(state_, &GetCodeButtonState::changed, this, [this] {
        shownClickable_ = state_->isClickable();
        setAccessibleName(state_->text());
        update();
    });
    setOnTap([this, onTap = std::move(onTap)](QWidget*, QPoint) {
        if (state_->isClickable() && onTap)
            onTap();
    });
}

QSize GetCodeButton::sizeHint() const {
    // As wide as the widest of its texts, so that neither the prompt nor the countdown is cut.
    const QFontMetrics fm(font());
    const int text = std::max(fm.horizontalAdvance(GetCodeButtonState::idleText),
                              fm.horizontalAdvance(QStringLiteral("还剩60秒")));
    return {text + 8, 50};
}

void GetCodeButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setPen(shownClickable_ ? accentColor() : QColor::fromRgba(disabledColor));
    p.drawText(rect(), Qt::AlignCenter, state_->text());
}

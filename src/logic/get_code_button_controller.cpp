/*
 * Runs the countdown of a code button and passes its owner's calls on to it. startTimer resets
 * flag, text and count together, then the timer drives tick each second until tick stops it. Both
 * emit changed after the fields are updated, so a listener reads a consistent state.
 */
#include "logic/get_code_button_controller.h"

#include <QTimer>

GetCodeButtonState::GetCodeButtonState(QObject* parent)
    : QObject(parent)
    , timer_(new QTimer(this)) {
    timer_->setInterval(1000);
    connect(timer_, &QTimer::timeout, this, &GetCodeButtonState::tick);
}

bool GetCodeButtonState::isCounting() const {
    return timer_->isActive();
}

void GetCodeButtonState::startTimer() {
    clickable_ = false;
    text_ = QStringLiteral("还剩%1秒").arg(countdownSeconds);
    ticks_ = 0;
    timer_->start();
    Q_EMIT changed();
}

void GetCodeButtonState::tick() {
    ++ticks_;
    // The first tick leaves 59; the 60th leaves 0, which restores the idle text and the clicks.
    const int left = countdownSeconds - ticks_;
    if (left > 0) {
        text_ = QStringLiteral("还剩%1秒").arg(left);
    } else {
        text_ = idleText;
        timer_->stop();
        clickable_ = true;
    }
    Q_EMIT changed();
}

void GetCodeButtonController::setClickable(bool clickable) {
    if (state_)
        state_->setClickable(clickable);
}

void GetCodeButtonController::startTimer() {
    if (state_)
        state_->startTimer();
}

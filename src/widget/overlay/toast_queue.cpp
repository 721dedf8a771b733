#include "widget/overlay/toast_queue.h"

#include "widget/overlay/overlay_settings.h"

#include <QTimer>

ToastQueue::ToastQueue(QObject* parent)
    : QObject(parent)
    , timer_(new QTimer(this)) {
    timer_->setSingleShot(true);
    // Precise: a coarse timer may fire a little early, which would shorten the gap between toasts.
    timer_->setTimerType(Qt::PreciseTimer);
    connect(timer_, &QTimer::timeout, this, &ToastQueue::advance);
}

void ToastQueue::enqueue(const QString& msg) {
    pending_.append(msg);
    if (phase_ == Phase::idle)
        startNext();
}

void ToastQueue::startNext() {
    if (pending_.isEmpty()) {
        phase_ = Phase::idle;
        current_.clear();
        return;
    }
    current_ = pending_.takeFirst();
    const int fade = OverlaySettings::current().animationMs;
    // Announced before the timer starts, so that the time the view takes to appear never
    // shortens the toast (the phase is set first: a toast queued from a slot waits its turn).
    phase_ = Phase::fadingIn;
    Q_EMIT toastStarted(current_, fade);
    enter(Phase::fadingIn, fade);
}

void ToastQueue::enter(Phase phase, int ms) {
    phase_ = phase;
    timer_->start(std::max(0, ms));
}

void ToastQueue::advance() {
    const auto& s = OverlaySettings::current();
    switch (phase_) {
    case Phase::fadingIn:
        enter(Phase::shown, s.toastDisplayMs);
        break;
    case Phase::shown:
        enter(Phase::fadingOut, s.animationMs);
        Q_EMIT toastLeaving(current_, s.animationMs);
        break;
    case Phase::fadingOut: {
        const QString done = current_;
        current_.clear();
        // Likewise the gap starts once the view has gone.
        phase_ = Phase::gap;
        Q_EMIT toastFinished(done);
        enter(Phase::gap, s.toastGapMs);
        break;
    }
    case Phase::gap:
        startNext();
        break;
    case Phase::idle:
        break;
    }
}

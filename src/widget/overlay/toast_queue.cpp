#include "widget/overlay/toast_queue.h"

#include "base/clock.h"
#include "widget/overlay/overlay_settings.h"

#include <QTimer>

#include <algorithm>

ToastQueue::ToastQueue(QObject* parent)
    : QObject(parent)
    , timer_(new QTimer(this)) {
    timer_->setSingleShot(true);
    // Precise: a coarse timer may fire a little early, which would shorten the gap between toasts.
    timer_->setTimerType(Qt::PreciseTimer);
    connect(timer_, &QTimer::timeout, this, &ToastQueue::advance);
}

QStringList ToastQueue::pending() const {
    QStringList texts;
    for (const Waiting& w : pending_)
        texts << w.text;
    return texts;
}

bool ToastQueue::admitFromServer(const QString& msg) {
    const qint64 now = Clock::monotonicMs();
    for (auto it = fromServer_.begin(); it != fromServer_.end();)
        it = now - it.value() >= serverRepeatMs ? fromServer_.erase(it) : std::next(it);
    if (msg == current_ || fromServer_.contains(msg))
        return false;
    const auto waiting = std::count_if(pending_.cbegin(), pending_.cend(),
                                       [](const Waiting& w) { return w.origin == Origin::server; });
    if (waiting >= maxPendingFromServer)
        return false;
    fromServer_.insert(msg, now);
    return true;
}

void ToastQueue::enqueue(const QString& msg, Origin origin) {
    const auto same =
        std::find_if(pending_.begin(), pending_.end(), [&](const Waiting& w) { return w.text == msg; });
    if (origin == Origin::server) {
        if (same != pending_.end() || pending_.size() >= maxPending || !admitFromServer(msg))
            return;
        pending_.append(Waiting{msg, origin});
    } else {
        if (same != pending_.end()) {
            if (same->origin == Origin::author)
                return;
            // Asked for by the author too: it takes the author's place in the line.
            pending_.erase(same);
        }
        if (pending_.size() >= maxPending) {
            // The oldest the server sent goes first; only then the author's own oldest.
            auto drop = std::find_if(pending_.begin(), pending_.end(),
                                     [](const Waiting& w) { return w.origin == Origin::server; });
            pending_.erase(drop != pending_.end() ? drop : pending_.begin());
        }
        const auto firstFromServer = std::find_if(
            pending_.begin(), pending_.end(), [](const Waiting& w) { return w.origin == Origin::server; });
        pending_.insert(firstFromServer, Waiting{msg, origin});
    }
    if (phase_ == Phase::idle)
        startNext();
}

void ToastQueue::startNext() {
    if (pending_.isEmpty()) {
        phase_ = Phase::idle;
        current_.clear();
        return;
    }
    current_ = pending_.takeFirst().text;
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

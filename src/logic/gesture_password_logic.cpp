/*
 * Turns pointer positions into an ordered list of point numbers, and a finished list into the
 * outcome of a verify or set dialog. In the tracker, press opens a drawing, move extends it and
 * release hands it over. In the logic, onPattern admits one pattern at a time and routes it to
 * verify or set, which answer through the hooks. After each wait on a hook the code checks that
 * the object still exists before touching its fields.
 */
#include "logic/gesture_password_logic.h"

#include <QPointer>

#include <cmath>

QPointF GesturePatternTracker::center(int point) const {
    // With side 400 a step is about 133.3: point 5 is column 2, row 1, so its centre is about
    // (333.3, 200).
    const qreal step = side_ / 3;
    return {step * (point % 3) + step / 2, step * (point / 3) + step / 2};
}

std::optional<int> GesturePatternTracker::hit(QPointF pos) const {
    for (int point = 0; point < 9; ++point) {
        const QPointF c = center(point);
        if (std::abs(pos.x() - c.x()) <= hitRadius && std::abs(pos.y() - c.y()) <= hitRadius)
            return point;
    }
    return std::nullopt;
}

void GesturePatternTracker::press(QPointF pos) {
    points_.clear();
    dragging_ = true;
    move(pos);
}

void GesturePatternTracker::move(QPointF pos) {
    // Movement without a press must not add points or shift the stored pointer.
    if (!dragging_)
        return;
    pointer_ = QPointF(std::clamp(pos.x(), 0.0, side_), std::clamp(pos.y(), 0.0, side_));
    if (const auto point = hit(pos); point && !points_.contains(*point))
        points_.append(*point);
}

QList<int> GesturePatternTracker::release() {
    dragging_ = false;
    return std::exchange(points_, {});
}

GesturePasswordLogic::GesturePasswordLogic(bool isVerify, Hooks hooks, QObject* parent)
    : QObject(parent)
    , isVerify_(isVerify)
    , hooks_(std::move(hooks)) {}

QCoro::Task<> GesturePasswordLogic::onPattern(QList<int> pattern) {
    // done_ stays set after a success or the last wrong attempt, so patterns that arrive later are
    // dropped as well.
    if (pattern.isEmpty() || busy_ || done_)
        co_return;
    // Set before the first wait, so that a pattern arriving meanwhile stops at the check above.
    busy_ = true;
    QPointer<GesturePasswordLogic> self(this);
    if (isVerify_) {
        auto task = verify(std::move(pattern));
        co_await std::move(task);
    } else {
        auto task = set(std::move(pattern));
        co_await std::move(task);
    }
    if (self)
        busy_ = false;
}

QCoro::Task<> GesturePasswordLogic::verify(QList<int> pattern) {
    QPointer<GesturePasswordLogic> self(this);
    // The copy lives in the coroutine, so the hooks stay callable even when one of them destroys
    // this object.
    const Hooks hooks = hooks_;
    auto check = hooks.matches(std::move(pattern));
    const bool right = co_await std::move(check);
    if (!self)
        co_return;
    if (right) {
        done_ = true;
        hooks.finish();
        co_return;
    }
    // Counts down from 5: the fifth wrong pattern reaches 0, shows the toast and then destroys the
    // window.
    --attemptsLeft_;
    hooks.toast(wrongToast);
    if (attemptsLeft_ <= 0) {
        done_ = true;
        hooks.destroyWindow();
    }
}

QCoro::Task<> GesturePasswordLogic::set(QList<int> pattern) {
    if (pattern.size() < minPoints) {
        hooks_.toast(tooShortToast);
        co_return;
    }
    if (first_.isEmpty()) {
        first_ = pattern;
        hooks_.toast(againToast);
        co_return;
    }
    // A mismatch keeps first_, so the next drawing is again compared with the same first pattern.
    if (pattern != first_) {
        hooks_.toast(mismatchToast);
        co_return;
    }
    QPointer<GesturePasswordLogic> self(this);
    const Hooks hooks = hooks_;
    auto write = hooks.store(std::move(pattern));
    const bool stored = co_await std::move(write);
    if (!self)
        co_return;
    // first_ and done_ stay as they are, so drawing the same pattern again retries the store.
    if (!stored) {
        hooks.toast(storeFailedToast);
        co_return;
    }
    done_ = true;
    hooks.finish();
    hooks.toast(setToast);
}

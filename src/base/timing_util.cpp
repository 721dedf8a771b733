/*
 * Limits how often a callback runs per key: a call runs at once on the caller's stack, is dropped,
 * or is parked to run later from one shared timer. Throttle, debounce, flush and cancel change the
 * tables in the single State, then call schedule(), which aims the timer at the nearest deadline.
 * The timer fires runDue(), which runs what is due and schedules again. Code that adds or removes
 * a deadline must end with schedule(), or the timer stays aimed at the old one.
 */
#include "base/timing_util.h"

#include "base/async.h"
#include "base/clock.h"
#include "base/log_util.h"

#include <QTimer>

#include <limits>
#include <optional>

namespace {

struct Pending {
    qint64 due = 0;
    std::function<void()> callback;
};

struct State {
    qint64 throttleMs = TimingUtil::defaultThrottleMs;
    qint64 debounceMs = TimingUtil::defaultDebounceMs;
    // Last run of each throttled key. Kept for the life of the key's owner.
    QHash<TimingUtil::Key, qint64> lastRun;
    QHash<TimingUtil::Key, Pending> trailing;
    // End of each open debounce window.
    QHash<TimingUtil::Key, qint64> windows;
    // One connection per owner, however many keys it has; the handle is kept so that reset() can
    // cut it.
    QHash<const QObject*, QMetaObject::Connection> watched;
    QTimer* timer = nullptr;
};

State& state() {
    static State s;
    return s;
}

void schedule();

// Runs while the owner is being destroyed, so the pointer serves only as an address to compare.
// Dropping the watched entry lets a later object at the same address be watched afresh.
void forgetOwner(const QObject* owner) {
    State& s = state();
    const auto ofOwner = [owner](const TimingUtil::Key& key) { return key.owner == owner; };
    s.lastRun.removeIf([&](auto it) { return ofOwner(it.key()); });
    s.trailing.removeIf([&](auto it) { return ofOwner(it.key()); });
    s.windows.removeIf([&](auto it) { return ofOwner(it.key()); });
    s.watched.remove(owner);
    schedule();
}

void watch(const TimingUtil::Key& key) {
    State& s = state();
    if (!key.owner || s.watched.contains(key.owner))
        return;
    const QObject* owner = key.owner;
    s.watched.insert(owner, QObject::connect(owner, &QObject::destroyed, [owner] { forgetOwner(owner); }));
}

// One precise single-shot timer aimed at the earliest deadline.
void schedule() {
    State& s = state();
    qint64 earliest = std::numeric_limits<qint64>::max();
    for (auto it = s.trailing.cbegin(); it != s.trailing.cend(); ++it)
        earliest = std::min(earliest, it->due);
    for (auto it = s.windows.cbegin(); it != s.windows.cend(); ++it)
        earliest = std::min(earliest, it.value());
    // The maximum is left standing only when both tables are empty, so there is nothing to wake
    // for.
    if (earliest == std::numeric_limits<qint64>::max()) {
        if (s.timer)
            s.timer->stop();
        return;
    }
    if (!s.timer) {
        s.timer = new QTimer;
        s.timer->setSingleShot(true);
        s.timer->setTimerType(Qt::PreciseTimer);
        QObject::connect(s.timer, &QTimer::timeout, [] { TimingUtil::runDue(); });
    }
    // An overdue deadline gives a wait of 0. One too long for an int is cut short: the timer then
    // wakes early, finds nothing due and is aimed again.
    const qint64 wait = std::max<qint64>(0, earliest - Clock::monotonicMs());
    s.timer->start(int(std::min<qint64>(wait, std::numeric_limits<int>::max())));
}

// Counts as a run of the key, so a throttle call soon afterwards waits. With nothing pending it
// leaves the last run untouched.
void runTrailing(const TimingUtil::Key& key, qint64 now) {
    State& s = state();
    auto it = s.trailing.find(key);
    if (it == s.trailing.end())
        return;
    // State first: the callback may throttle the same key again.
    std::function<void()> callback = std::move(it->callback);
    s.trailing.erase(it);
    s.lastRun.insert(key, now);
    if (!callback)
        return;
    // Runs from the timer as well: an exception must not unwind through the event loop.
    try {
        callback();
    } catch (...) {
        LogUtil::uncaught(async_detail::describe(std::current_exception()),
                          QStringLiteral("throttled call ") + key.name);
    }
}

} // namespace

// With a period of 500, calls at 0, 200 and 300 run the first at once and park the third, due at
// 800. After that run, a call at 900 is parked until 1400.
void TimingUtil::throttle(const Key& key, std::function<void()> callback) {
    State& s = state();
    const qint64 now = Clock::monotonicMs();
    const auto last = s.lastRun.constFind(key);
    if (last == s.lastRun.cend() || now - *last >= s.throttleMs) {
        s.lastRun.insert(key, now);
        // A trailing call still waiting here could never run (the key has just run), so it goes.
        s.trailing.remove(key);
        watch(key);
        schedule();
        if (callback)
            callback();
        return;
    }
    s.trailing.insert(key, Pending{now + s.throttleMs, std::move(callback)});
    watch(key);
    schedule();
}

// With a period of 300, calls at 0, 200 and 400 run only the first and leave the window ending at
// 700; a call at exactly 700 runs.
void TimingUtil::debounce(const Key& key, std::function<void()> callback) {
    State& s = state();
    const qint64 now = Clock::monotonicMs();
    const auto window = s.windows.constFind(key);
    // Must be read before the insert below overwrites the window's end. Comparing with the clock
    // also treats an expired window not yet removed as closed.
    const bool open = window != s.windows.cend() && *window > now;
    s.windows.insert(key, now + s.debounceMs);
    watch(key);
    schedule();
    if (!open && callback)
        callback();
}

void TimingUtil::flush(const Key& key) {
    runTrailing(key, Clock::monotonicMs());
    schedule();
}

// The last run stays recorded, so the next throttle call may still have to wait.
void TimingUtil::cancel(const Key& key) {
    state().trailing.remove(key);
    schedule();
}

bool TimingUtil::hasPending(const Key& key) {
    return state().trailing.contains(key);
}

void TimingUtil::runDue() {
    State& s = state();
    const qint64 now = Clock::monotonicMs();
    s.windows.removeIf([now](auto it) { return it.value() <= now; });
    // Earliest first; each run may add or drop entries, so pick again every time.
    for (;;) {
        // A copy of the key, since runTrailing erases the entry that holds the original.
        std::optional<Key> next;
        qint64 due = std::numeric_limits<qint64>::max();
        for (auto it = s.trailing.cbegin(); it != s.trailing.cend(); ++it) {
            if (it->due <= now && it->due < due) {
                due = it->due;
                next = it.key();
            }
        }
        if (!next)
            break;
        runTrailing(*next, now);
    }
    schedule();
}

// Deadlines already stored keep their times; the new periods apply from the next call.
void TimingUtil::setPeriods(qint64 throttleMs, qint64 debounceMs) {
    state().throttleMs = throttleMs;
    state().debounceMs = debounceMs;
}

void TimingUtil::reset() {
    State& s = state();
    // Disconnect before clearing, as the handles are lost with the table.
    for (const auto& connection : std::as_const(s.watched))
        QObject::disconnect(connection);
    s.watched.clear();
    s.lastRun.clear();
    s.trailing.clear();
    s.windows.clear();
    s.throttleMs = defaultThrottleMs;
    s.debounceMs = defaultDebounceMs;
    if (s.timer)
        s.timer->stop();
}

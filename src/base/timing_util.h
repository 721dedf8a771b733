#pragma once

#include <QHash>
#include <QObject>
#include <QString>

#include <functional>

// Throttle and debounce of callbacks, keyed explicitly: C++ callables have no identity, so each
// caller names its key as an owner object plus a name (the two editor panes are two owners and so
// get two throttles). UI thread only.
//
// Times are measured on the monotonic clock (Clock::monotonicMs): a wall clock stepped back must
// not hold every save until it catches up. Pending calls of an owner are dropped when the owner is
// destroyed, since their callbacks usually reach into it.
class TimingUtil {
public:
    struct Key {
        const QObject* owner = nullptr;
        QString name;
        bool operator==(const Key&) const = default;
    };

    static constexpr qint64 defaultThrottleMs = 500;
    static constexpr qint64 defaultDebounceMs = 300;

    // Leading and trailing: runs at once when the key last ran a period ago or more; otherwise
    // keeps this callback as the pending trailing call, due one period after this call (a newer
    // call replaces it and restarts that wait).
    static void throttle(const Key& key, std::function<void()> callback);
    // Leading only: runs at once unless the key's window is open; every call, run or dropped,
    // (re)opens a window of one period.
    static void debounce(const Key& key, std::function<void()> callback);

    // Runs the key's pending trailing call now (a chapter switch must not lose the last edits).
    static void flush(const Key& key);
    // Drops the key's pending trailing call.
    static void cancel(const Key& key);
    static bool hasPending(const Key& key);

    // Runs the trailing calls that are due and closes expired debounce windows. The internal timer
    // calls it; a test that drives a ManualClock calls it after moving the clock.
    static void runDue();

    // Test seam: shorter periods for tests that wait for the real timer.
    static void setPeriods(qint64 throttleMs, qint64 debounceMs);
    // Test seam: forgets every key and restores the default periods.
    static void reset();
};

inline size_t qHash(const TimingUtil::Key& key, size_t seed = 0) {
    return qHashMulti(seed, key.owner, key.name);
}

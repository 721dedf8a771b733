#pragma once

#include <QDateTime>

#include <chrono>
#include <functional>

// The one source of "now" for the whole program. Wall time stamps records and log lines;
// monotonic time drives throttles and time-outs, so a clock stepped back stops nothing.
// Tests replace either source; passing an empty function restores the real one.
class Clock {
public:
    using WallSource = std::function<std::chrono::system_clock::time_point()>;
    using MonotonicSource = std::function<qint64()>;

    static std::chrono::system_clock::time_point wallNow();
    // Epoch milliseconds.
    static qint64 nowMs();
    // Local date and time, millisecond precision.
    static QDateTime now();
    // Milliseconds on a clock that never goes backwards; only differences mean anything.
    static qint64 monotonicMs();

    static void setWallSource(WallSource source);
    static void setMonotonicSource(MonotonicSource source);
};

// A controllable clock for tests: installs itself on construction and restores the real
// sources on destruction.
class ManualClock {
public:
    explicit ManualClock(const QDateTime& start = QDateTime::currentDateTime());
    ~ManualClock();
    ManualClock(const ManualClock&) = delete;
    ManualClock& operator=(const ManualClock&) = delete;

    void setWall(const QDateTime& time);
    void setWall(std::chrono::system_clock::time_point time);
    // Moves both clocks forward.
    void advance(qint64 ms);
    // Steps the wall clock alone, either way, as a time-zone or NTP correction would.
    void stepWall(qint64 ms);

private:
    std::chrono::system_clock::time_point wall_;
    qint64 mono_ = 0;
};

/*
 * Answers what time it is from two replaceable sources, one for wall time and one for monotonic
 * time. While a source is empty, the standard clocks answer; ManualClock installs functions that
 * read its own fields instead. The sources are shared without a lock, so set them while no other
 * thread asks for the time.
 */
#include "base/clock.h"

#include <QElapsedTimer>

namespace {
Clock::WallSource& wallSource() {
    static Clock::WallSource source;
    return source;
}
Clock::MonotonicSource& monotonicSource() {
    static Clock::MonotonicSource source;
    return source;
}
} // namespace

std::chrono::system_clock::time_point Clock::wallNow() {
    const auto& source = wallSource();
    return source ? source() : std::chrono::system_clock::now();
}

qint64 Clock::nowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(wallNow().time_since_epoch()).count();
}

QDateTime Clock::now() {
    return QDateTime::fromMSecsSinceEpoch(nowMs());
}

qint64 Clock::monotonicMs() {
    const auto& source = monotonicSource();
    if (source)
        return source();
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void Clock::setWallSource(WallSource source) {
    wallSource() = std::move(source);
}

void Clock::setMonotonicSource(MonotonicSource source) {
    monotonicSource() = std::move(source);
}

ManualClock::ManualClock(const QDateTime& start) {
    setWall(start);
    mono_ = 1'000'000;
    // The functions hold `this`, which is why the class cannot be copied. Use one instance at a
    // time: the destructor restores the real clocks, not an earlier ManualClock.
    Clock::setWallSource([this] { return wall_; });
    Clock::setMonotonicSource([this] { return mono_; });
}

ManualClock::~ManualClock() {
    Clock::setWallSource({});
    Clock::setMonotonicSource({});
}

void ManualClock::setWall(const QDateTime& time) {
    wall_ = std::chrono::system_clock::time_point(std::chrono::milliseconds(time.toMSecsSinceEpoch()));
}

void ManualClock::setWall(std::chrono::system_clock::time_point time) {
    wall_ = time;
}

void ManualClock::advance(qint64 ms) {
    wall_ += std::chrono::milliseconds(ms);
    mono_ += ms;
}

// After advance(500) and stepWall(-2000), wall time is 1500 ms back while monotonic time is 500 ms
// ahead.
void ManualClock::stepWall(qint64 ms) {
    wall_ += std::chrono::milliseconds(ms);
}

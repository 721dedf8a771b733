#include "platform/heap_release.h"

#include <QCoreApplication>
#include <QTimer>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace {
std::function<void()>& releaser() {
    static std::function<void()> instance;
    return instance;
}

QTimer* releaseTimer() {
    static QTimer* timer = nullptr;
    if (!timer) {
        timer = new QTimer(QCoreApplication::instance());
        timer->setSingleShot(true);
        QObject::connect(timer, &QTimer::timeout, &HeapRelease::releaseNow);
        QObject::connect(timer, &QObject::destroyed, [] { timer = nullptr; });
    }
    return timer;
}
} // namespace

void HeapRelease::configureAllocator() {
#if defined(__GLIBC__)
    // The UI thread keeps the main arena; the database worker and the pool threads share one.
    mallopt(M_ARENA_MAX, 2);
    // A fixed threshold also stops glibc from raising it after each large block is freed, which
    // would move the next chapter-sized blocks into the heap, where they stay after being freed.
    mallopt(M_MMAP_THRESHOLD, 1024 * 1024);
    mallopt(M_TRIM_THRESHOLD, 1024 * 1024);
#endif
}

void HeapRelease::releaseNow() {
    if (releaser()) {
        releaser()();
        return;
    }
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

void HeapRelease::releaseSoon(int delayMs) {
    if (!QCoreApplication::instance()) {
        releaseNow();
        return;
    }
    releaseTimer()->start(std::max(0, delayMs));
}

void HeapRelease::setReleaser(std::function<void()> releaser) {
    ::releaser() = std::move(releaser);
}

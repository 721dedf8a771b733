#pragma once

#include "data/http/http.h"
#include "data/local/db_worker.h"
#include "event/event_bus.h"
#include "support/await_task.h"

#include <QTest>

// Waits for the events themselves, never for a quiet time: a loaded machine may take longer than
// any fixed pause between two steps of a flow.
namespace quill_test {

// Until the bus has delivered every event posted before the call (it delivers in posting order,
// so a marker posted now arrives after them). False when it did not within the time-out.
inline bool drainEventBus(int timeoutMs = 20000) {
    struct Marker {};
    bool arrived = false;
    auto subscription = eventBus().on<Marker>([&arrived](const Marker&) { arrived = true; });
    eventBus().fire(Marker{});
    return QTest::qWaitFor([&arrived] { return arrived; }, timeoutMs);
}

// Until this thread has handled every event posted to it before the call (queued calls and
// signals, deferred deletions): a marker posted now is handled after them. Work those events
// would have started shows by then.
inline bool drainPostedEvents(int timeoutMs = 20000) {
    bool arrived = false;
    QObject marker;
    QMetaObject::invokeMethod(
        &marker, [&arrived] { arrived = true; }, Qt::QueuedConnection);
    return QTest::qWaitFor([&arrived] { return arrived; }, timeoutMs);
}

// Until every request the client has sent is answered and the answer handled: a flow sends its
// next request in the same step that handles the answer to the last one, so it is at rest then.
// Events posted before the call start their flows first.
inline bool awaitRequestsAtRest(int timeoutMs = 20000) {
    return drainEventBus(timeoutMs) &&
           QTest::qWaitFor([] { return Http::_getInstance().requestsInFlight() == 0; }, timeoutMs);
}

// Until the database worker has run every job posted so far, `rounds` times over: work that goes
// on from a finished job to its next one (read, then write, then trim) gets that many steps.
inline void settleDatabase(int rounds = 1) {
    for (int i = 0; i < rounds; ++i)
        awaitTask(DbWorker::run([] {}));
}

} // namespace quill_test

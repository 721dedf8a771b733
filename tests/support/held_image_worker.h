#pragma once

#include "services/images/image_decode_worker.h"
#include "support/await_task.h"

#include <QFuture>
#include <QSemaphore>
#include <QtConcurrent/QtConcurrentRun>
#include <qcoro/qcorofuture.h>

#include <memory>

// Keeps the picture decoding worker busy until released: every picture read or decoded meanwhile
// waits behind it, so a read is still in flight for as long as the test needs it to be.
class HeldImageWorker {
public:
    HeldImageWorker()
        : gate_(std::make_shared<QSemaphore>(0))
        , job_(QtConcurrent::run(ImageDecodeWorker::pool(), [gate = gate_] { gate->acquire(); })) {}
    ~HeldImageWorker() { release(); }
    HeldImageWorker(const HeldImageWorker&) = delete;
    HeldImageWorker& operator=(const HeldImageWorker&) = delete;
    void release() {
        if (released_)
            return;
        released_ = true;
        gate_->release();
        job_.waitForFinished();
    }

    // Waits until all the worker was given so far is done and handed back to the UI thread: the
    // results come back in the order the work was queued.
    static void drain() {
        auto last = []() -> QCoro::Task<> {
            auto nothing = QtConcurrent::run(ImageDecodeWorker::pool(), [] {});
            co_await nothing;
        };
        quill_test::awaitTask(last());
    }

private:
    std::shared_ptr<QSemaphore> gate_;
    QFuture<void> job_;
    bool released_ = false;
};

#pragma once

#include "data/local/db_worker.h"
#include "support/await_task.h"

#include <QSemaphore>

#include <memory>
#include <optional>

// Keeps the database worker busy until released: every job posted meanwhile waits behind it, so
// a store is still on its way for as long as the test needs it to be.
class HeldWorker {
public:
    HeldWorker()
        : gate_(std::make_shared<QSemaphore>(0))
        , job_(DbWorker::run([gate = gate_] { gate->acquire(); })) {}
    ~HeldWorker() { release(); }
    HeldWorker(const HeldWorker&) = delete;
    HeldWorker& operator=(const HeldWorker&) = delete;
    void release() {
        if (!job_)
            return;
        gate_->release();
        quill_test::awaitTask(std::move(*job_));
        job_.reset();
    }

private:
    std::shared_ptr<QSemaphore> gate_;
    std::optional<QCoro::Task<>> job_;
};

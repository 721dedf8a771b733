#pragma once

#include "base/log_util.h"

#include <QString>
#include <qcoro/qcorotask.h>

#include <exception>
#include <utility>

// Work the program does not wait for is started through fireAndForget, so that an exception
// escaping it is logged as uncaught instead of vanishing with a detached coroutine.
//
// A coroutine that belongs to an object which can be destroyed while it is suspended (a
// controller, a dialog, a page) re-checks a QPointer to itself after every co_await and copies
// what it needs before it closes its own dialog:
//
//     QCoro::Task<> SomeLogic::reload() {
//         QPointer<SomeLogic> self(this);
//         const QString id = bookId;           // copied: `this` may be gone after the await
//         auto rows = co_await TBChapter::queryAll(id);
//         if (!self)
//             co_return;
//         chapters = std::move(rows);
//         Q_EMIT changed({});
//     }
//
// g++ 12 corrupts memory when a capturing lambda is created inside a co_await expression (seen as
// heap corruption with `co_await QtConcurrent::run([bytes = std::move(bytes)] {...})`). Name the
// lambda, or the future, in a local first and co_await that.
namespace async_detail {
QString describe(std::exception_ptr error);

template <typename T>
QCoro::Task<void> guard(QCoro::Task<T> task, QString what) {
    try {
        co_await std::move(task);
    } catch (...) {
        LogUtil::uncaught(describe(std::current_exception()), what);
    }
}
} // namespace async_detail

template <typename T>
void fireAndForget(QCoro::Task<T>&& task, const QString& what = {}) {
    // The guard runs eagerly to its first suspension; its Task handle may be dropped, QCoro keeps
    // the frame alive until the coroutine finishes.
    (void)async_detail::guard(std::move(task), what);
}

#pragma once

#include "base/log_util.h"
#include "data/local/database.h"
#include "data/local/sql_error.h"
#include "data/local/sql_executor.h"

#include <QHash>
#include <QString>
#include <qcoro/qcorotask.h>

#include <atomic>
#include <coroutine>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>

class QThread;
class QObject;
class QTimer;

// How a file is brought to its schema version when it opens. Both steps run inside one
// transaction together with the version mark, so a failed step leaves the file as it was.
struct DbOpenOptions {
    int version = 1;
    std::function<void(SqlExecutor&)> onCreate;
    std::function<void(SqlExecutor&, int oldVersion)> onUpgrade;
    // Runs on every open, after the version steps, outside their transaction: additions that
    // need no version of their own because older builds open the file unchanged with them.
    std::function<void(SqlExecutor&)> onOpen;
    // Opens the file for reading only, as happens by itself to a file that cannot be written.
    bool readOnly = false;
};

// The one thread that runs SQL. It owns every connection (one per file path) and runs posted jobs
// in order, so statements never interleave. Callers on the UI thread await `run`, which resumes
// them on their own thread with the job's result or its exception.
class DbWorker {
public:
    static DbWorker& instance();

    // Posts `job` to the worker and resumes the caller with what it returned or threw. Awaiting a
    // job from inside another job would never finish, so that is refused at once.
    template <typename F>
    static auto run(F job) -> QCoro::Task<std::invoke_result_t<F&>>;

    static bool onWorkerThread();

    // --- worker thread only ---

    // The open connection of `path`, opening the file (and bringing it to its version) when there
    // is none. Open failures throw SqlError. A file that cannot be written opens for reading (its
    // connection says so): it is neither switched to WAL nor given its -shm file, which a
    // read-only folder cannot hold.
    std::shared_ptr<DbConnection> acquire(const QString& path, const DbOpenOptions& options);
    // The open connection of `path`, or null.
    std::shared_ptr<DbConnection> find(const QString& path) const;
    void close(const std::shared_ptr<DbConnection>& connection);
    void closePath(const QString& path);

    // Lets every open connection that caches at least this many bytes of pages give them back
    // (they are read again from the file when needed); a connection that refuses is only logged.
    // Answers whether any did.
    bool releaseCachedPages(qint64 atLeastBytes = 0);

    // A connection keeps up to 32 MB of pages while it works (a long chapter saved every few
    // keystrokes writes megabytes of them); once no job has come for this long, a connection
    // holding more than `idleReleaseBytes` gives them back, and the heap with them.
    static constexpr int idleReleaseMs = 3000;
    static constexpr qint64 idleReleaseBytes = 4 * 1024 * 1024;
    // Seam: the idle time, from the next job on (any thread).
    void setIdleReleaseMs(int ms) { idleMs_ = ms; }
    // How many idle releases have run, whether or not a connection had pages to give (any thread).
    int idleReleasesRun() const { return idleReleasesRun_; }
    // Bytes of pages the connection caches (0 when its driver gives no SQLite handle).
    static qint64 cachedBytes(const DbConnection& connection);

    // Runs `action` between BEGIN and COMMIT on the connection; rolls back and rethrows on any
    // failure of the action or of the commit.
    void transaction(const std::shared_ptr<DbConnection>& connection,
                     const std::function<void(SqlExecutor&)>& action);

    // Stops the thread after closing every connection (also done when the application ends).
    void shutdown();

private:
    DbWorker();
    bool post(std::function<void()> fn);
    // A new connection of `path` with the driver's `connectOptions`, open, or a thrown SqlError.
    std::shared_ptr<DbConnection> openConnection(const QString& path, const QString& fileName,
                                                 const QString& connectOptions);

    // Restarts the idle release after a job (worker thread).
    void scheduleIdleRelease();

    QThread* thread_ = nullptr;
    QObject* context_ = nullptr;
    QTimer* idleRelease_ = nullptr;
    std::atomic<int> idleMs_ = idleReleaseMs;
    std::atomic<int> idleReleasesRun_ = 0;
    QHash<QString, std::shared_ptr<DbConnection>> connections_;
    quint64 nextName_ = 0;
};

namespace db_detail {
template <typename R>
struct Outcome {
    std::optional<R> value;
    std::exception_ptr error;
};
template <>
struct Outcome<void> {
    std::exception_ptr error;
};

class CallerContext;

// Hands a finished job back to the coroutine that awaits it. Whichever side comes second does the
// hand-over: the job, finding the caller suspended, resumes it on the caller's own thread with one
// posted call; the caller, finding the job done, goes on at once.
class Handoff {
public:
    // Takes the calling thread as the one to resume on.
    Handoff();
    // Worker thread, once the job wrote its outcome.
    void finish();
    bool isDone() const noexcept { return state_.load(std::memory_order_acquire) == done; }
    // Answers false when the job finished meanwhile: the caller goes on without suspending.
    bool suspend(std::coroutine_handle<> caller) noexcept;

private:
    enum : int { running, done, waiting };
    std::atomic<int> state_{running};
    std::coroutine_handle<> caller_;
    CallerContext* callerContext_; // lives on the awaiting thread
};

template <typename R>
struct Job : Handoff {
    Outcome<R> outcome;
};

// What a caller awaits a posted job with; the caller's frame holds the job. A separate small
// awaiter because QCoro's task takes awaitables by value and a job cannot be copied.
struct JobAwaiter {
    Handoff* job;
    bool await_ready() const noexcept { return job->isDone(); }
    bool await_suspend(std::coroutine_handle<> caller) noexcept { return job->suspend(caller); }
    void await_resume() const noexcept {}
};
} // namespace db_detail

template <typename F>
auto DbWorker::run(F job) -> QCoro::Task<std::invoke_result_t<F&>> {
    using R = std::invoke_result_t<F&>;
    if (onWorkerThread()) {
        // The job would wait behind the one that waits for it.
        const QString error =
            QStringLiteral("a database job may not wait for another job; pass the transaction on");
        LogUtil::e(error);
        throw SqlError(error);
    }
    auto pending = std::make_shared<db_detail::Job<R>>();
    const bool posted = instance().post([pending, job = std::move(job)]() mutable {
        try {
            if constexpr (std::is_void_v<R>)
                job();
            else
                pending->outcome.value.emplace(job());
        } catch (...) {
            pending->outcome.error = std::current_exception();
        }
        pending->finish();
    });
    if (!posted)
        throw SqlError(QStringLiteral("the database worker has stopped"));
    db_detail::JobAwaiter finished{pending.get()};
    co_await finished;
    if (pending->outcome.error)
        std::rethrow_exception(pending->outcome.error);
    if constexpr (!std::is_void_v<R>)
        co_return std::move(*pending->outcome.value);
}

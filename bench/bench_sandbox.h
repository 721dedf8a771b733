#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QString>
#include <QTimer>
#include <qcoro/qcorotask.h>

#include <benchmark/benchmark.h>

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <utility>

// Benchmarks that write files (databases, backups, settings) do it under one temporary folder
// that stands in for the home, data and documents folders, never in the user's own.
namespace bench {
// The folder, created and installed on the first call; removed when the process ends.
QString sandbox();

// A data folder of its own for one benchmark, under the sandbox, in place of the shared one while
// it lives: what a benchmark does to the writing files there (a login that takes the offline
// file over, tables emptied) stays there. Its files are closed and removed at the end.
class OwnDataFolder {
public:
    OwnDataFolder();
    ~OwnDataFolder();
    OwnDataFolder(const OwnDataFolder&) = delete;
    OwnDataFolder& operator=(const OwnDataFolder&) = delete;

private:
    QByteArray previous_;
    QString path_;
};

// What a wait that ended nothing is given before it fails the benchmark.
constexpr int waitLimitMs = 120'000;

// A wait that passed its limit: the benchmark fails with what() instead of waiting for ever.
class WaitTimedOut : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Runs the event loop until `done` holds; false when `limitMs` passed first.
bool waitUntil(const std::function<bool()>& done, int limitMs = waitLimitMs);

// Runs the event loop until the task has finished and hands back its result, rethrowing what it
// threw; throws WaitTimedOut when `limitMs` passed first. What the task still does then goes to
// a state of its own, not to this frame.
template <typename T>
T awaitTask(QCoro::Task<T>&& task, int limitMs = waitLimitMs) {
    struct Wait {
        QEventLoop loop;
        bool done = false;
        std::exception_ptr error;
        std::conditional_t<std::is_void_v<T>, bool, std::optional<T>> result{};
    };
    auto wait = std::make_shared<Wait>();
    auto runner = [](QCoro::Task<T> awaited, std::shared_ptr<Wait> state) -> QCoro::Task<> {
        try {
            if constexpr (std::is_void_v<T>)
                co_await std::move(awaited);
            else
                state->result.emplace(co_await std::move(awaited));
        } catch (...) {
            state->error = std::current_exception();
        }
        state->done = true;
        state->loop.quit();
    };
    auto running = runner(std::move(task), wait);
    if (!wait->done) {
        QTimer limit;
        limit.setSingleShot(true);
        QObject::connect(&limit, &QTimer::timeout, &wait->loop, &QEventLoop::quit);
        limit.start(limitMs);
        wait->loop.exec();
    }
    if (!wait->done)
        throw WaitTimedOut("a database or network task did not finish within " +
                           std::to_string(limitMs / 1000) + " s");
    if (wait->error)
        std::rethrow_exception(wait->error);
    if constexpr (!std::is_void_v<T>)
        return std::move(*wait->result);
}

// How long the work a benchmark left on the pool's threads may take to end.
constexpr int poolDrainMs = 60'000;
// Waits at most poolDrainMs for the pool's threads to finish their work; false when they did not.
bool drainPool();

// What one benchmark leaves behind, taken away when it ends: the controllers it registered, the
// settings store it opened, the work it left on the pool's threads and posted to the event loop.
class Isolated {
public:
    Isolated();
    ~Isolated();
    Isolated(const Isolated&) = delete;
    Isolated& operator=(const Isolated&) = delete;

private:
    bool settingsWereOpen_;
};

// A benchmark's body in a state of its own: its own data folder (writing files and all), and
// what it leaves cleared after it. A wait that passed its limit fails that benchmark; the run
// goes on with the next one.
template <void (*Body)(benchmark::State&)>
void guarded(benchmark::State& state) {
    OwnDataFolder data;
    Isolated isolated;
    try {
        Body(state);
    } catch (const WaitTimedOut& timedOut) {
        state.SkipWithError(timedOut.what());
        return;
    }
    if (!drainPool())
        state.SkipWithError(("work left on the pool's threads did not end within " +
                             std::to_string(poolDrainMs / 1000) + " s")
                                .c_str());
}
} // namespace bench

// BENCHMARK for a body that waits on the event loop: registered under its own name, run guarded.
#define QUILL_BENCHMARK(body)                                                                                \
    static ::benchmark::internal::Benchmark* BENCHMARK_PRIVATE_NAME(body) [[maybe_unused]] =                 \
        ::benchmark::RegisterBenchmark(#body, &::bench::guarded<body>)

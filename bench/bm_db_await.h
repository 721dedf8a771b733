#pragma once

#include "data/local/database.h"
#include "data/local/writer_db.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTemporaryDir>
#include <qcoro/qcorotask.h>

#include <exception>
#include <optional>
#include <type_traits>

// The database benchmarks drive the asynchronous mapper calls the way the studio does: from the
// main thread's event loop, through the database worker.
template <typename T>
T benchAwait(QCoro::Task<T>&& task) {
    QEventLoop loop;
    bool done = false;
    std::exception_ptr error;
    std::conditional_t<std::is_void_v<T>, bool, std::optional<T>> result{};
    auto runner = [&]() -> QCoro::Task<> {
        try {
            if constexpr (std::is_void_v<T>)
                co_await std::move(task);
            else
                result.emplace(co_await std::move(task));
        } catch (...) {
            error = std::current_exception();
        }
        done = true;
        loop.quit();
    };
    auto running = runner();
    if (!done)
        loop.exec();
    if (error)
        std::rethrow_exception(error);
    if constexpr (!std::is_void_v<T>)
        return std::move(*result);
}

// A writing database in a temporary folder, never the user's own files.
struct BenchDatabase {
    QTemporaryDir dir;
    Database db;
    BenchDatabase() { db = benchAwait(WriterDB::openFile(dir.path() + QStringLiteral("/bench.db"))); }
    ~BenchDatabase() {
        // A static one outlives the application, whose exit has closed every connection already.
        if (QCoreApplication::instance())
            benchAwait(db.close());
    }
};

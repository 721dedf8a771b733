#pragma once

#include "data/local/database.h"
#include "data/local/db_worker.h"
#include "data/local/sql_executor.h"

#include <QString>
#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <type_traits>

// The random-name database: "name_database.db" in "quill_db" under the application-support
// folder, the same file for every account. It opens on first use and stays open for the whole
// run. Unlike the writing database, a failing statement is raised to the caller unchanged,
// without a log line and without closing the file.
class NameDB {
public:
    static constexpr int version = 1;
    static inline const QString fileName = QStringLiteral("name_database.db");

    // The file's absolute path; its folder is created when missing.
    static QString path();

    // The held database, opened (and created at version 1) on the first call.
    static QCoro::Task<Database> db();

    // Runs `body(executor)` as one job on the name database.
    template <typename F>
    static auto run(F body) -> QCoro::Task<std::invoke_result_t<F&, SqlExecutor&>>;

    // Runs `action` between BEGIN and COMMIT; any failure rolls back and is raised.
    static QCoro::Task<> transaction(std::function<void(SqlExecutor&)> action);

    // --- worker thread only ---
    static std::shared_ptr<DbConnection> acquireOnWorker(const QString& path);
    static DbOpenOptions openOptions();
    static void onCreateDB(SqlExecutor& ex);
    static void onUpgradeDB(SqlExecutor& ex, int oldVersion);
};

template <typename F>
auto NameDB::run(F body) -> QCoro::Task<std::invoke_result_t<F&, SqlExecutor&>> {
    const QString file = path();
    auto job = [file, body = std::move(body)]() mutable {
        SqlExecutor ex(acquireOnWorker(file), false);
        return body(ex);
    };
    // Named, not awaited as a temporary: g++ 12 destroys temporaries of an awaited expression twice.
    auto task = DbWorker::run(std::move(job));
    co_return co_await std::move(task);
}

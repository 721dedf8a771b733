#pragma once

#include "data/local/database.h"
#include "data/local/db_worker.h"
#include "data/local/query_condition_builder.h"
#include "data/local/sql_executor.h"
#include "data/local/writer_db.h"

#include <QList>
#include <QString>
#include <QVariantList>
#include <nlohmann/json.hpp>
#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

// Flags of the create rule: a row copied from the offline file keeps its times; a row that comes
// from the server is stored clean with every value as given. isSyncData wins over isMergeData.
struct CreateOptions {
    bool isMergeData = false;
    bool isSyncData = false;
};

// Flag of the update rule: a row that comes from the server is stored clean, its time kept.
struct UpdateOptions {
    bool isSyncData = false;
};

// What an update wrote into its copy of the record, to be written into the caller's record.
struct UpdateStamps {
    bool changed = false;
    qint64 dirty = 0;
    qint64 updatedAt = 0;

    template <typename Record>
    static UpdateStamps of(const Record& record) {
        return {true, record.dirty, record.updatedAt};
    }
    template <typename Record>
    void applyTo(Record& record) const {
        if (!changed)
            return;
        record.dirty = dirty;
        record.updatedAt = updatedAt;
    }
};

// The base of every table mapper: where its statements run, the four raw operations with their
// one failure rule, and the transaction runner.
//
// Every operation exists twice. The asynchronous one (UI thread) posts one job to the database
// worker: on `txn` when it is set, else on the writing database of the current login state, looked
// up anew for each call. The synchronous one takes the executor as its first argument and runs on
// the worker, which is how a transaction's action issues its statements.
class TBBase {
public:
    using Row = nlohmann::ordered_json;
    using Rows = std::vector<Row>;

    TBBase() = default;
    explicit TBBase(Database database)
        : txn(std::move(database)) {}
    virtual ~TBBase() = default;

    // A particular database (the offline file during the merge after a login); empty means the
    // current writing database.
    std::optional<Database> txn;

    QCoro::Task<Rows> rawQuery(QString sql, QVariantList arguments = {}) const;
    QCoro::Task<qint64> rawInsert(QString sql, QVariantList arguments = {}) const;
    QCoro::Task<qint64> rawUpdate(QString sql, QVariantList arguments = {}) const;
    QCoro::Task<qint64> rawDelete(QString sql, QVariantList arguments = {}) const;

    // Rows as ordered maps from column name to value (integers stay integers, NULL is null).
    static Rows rawQuery(SqlExecutor& ex, const QString& sql, const QVariantList& arguments = {});
    // The rowid of the inserted row, 0 when no row was inserted.
    // The same, but the values of `textColumn` are appended to `texts` (one per row, "" for NULL)
    // instead of going into the rows: long texts skip the two conversions through UTF-8.
    static Rows rawQueryWithText(SqlExecutor& ex, const QString& sql, const QVariantList& arguments,
                                 const QString& textColumn, QStringList* texts);
    // The same, one row at a time: `each` gets the row (valid only during the call; the map is
    // reused for the next row) and the value of `textColumn` ("" without one). Answers the number
    // of rows.
    using RowVisitor = std::function<void(const Row& row, QString&& text)>;
    static qint64 rawQueryEach(SqlExecutor& ex, const QString& sql, const QVariantList& arguments,
                               const QString& textColumn, const RowVisitor& each);
    static qint64 rawInsert(SqlExecutor& ex, const QString& sql, const QVariantList& arguments = {});
    // The same on a statement prepared once for many rows; answers the rows inserted.
    static qint64 rawInsert(SqlExecutor& ex, SqlExecutor::Repeated& statement, const QVariantList& arguments);
    static qint64 rawUpdate(SqlExecutor& ex, const QString& sql, const QVariantList& arguments = {});
    static qint64 rawDelete(SqlExecutor& ex, const QString& sql, const QVariantList& arguments = {});

    // Runs `action` inside one transaction of the current writing database (or of `database`):
    // true when it committed; false, after a debug line and a close of the database, when anything
    // failed, and none of its writes remain. The action runs on the worker and must give every
    // statement the executor it receives. Only a failure to open the database is raised.
    using TransactionAction = std::function<void(SqlExecutor&)>;
    static QCoro::Task<bool> runTransaction(TransactionAction action);
    static QCoro::Task<bool> runTransaction(Database database, TransactionAction action);

    static void safeClose(SqlExecutor& ex) { ex.safeClose(); }

    // Helpers of the mappers' reads.
    static qint64 intValue(const Row& row, const char* key);
    static qint64 firstInt(const Rows& rows);
    // Record readers over rows.
    template <typename Record>
    static std::shared_ptr<Record> firstRecord(const Rows& rows) {
        return rows.empty() ? nullptr : std::make_shared<Record>(Record::fromJson(rows.front()));
    }
    template <typename Record>
    static QList<std::shared_ptr<Record>> records(const Rows& rows) {
        QList<std::shared_ptr<Record>> out;
        out.reserve(qsizetype(rows.size()));
        for (const Row& row : rows)
            out.append(std::make_shared<Record>(Record::fromJson(row)));
        return out;
    }
    // The unchanged test of books, volumes, groups and statistics: equal JSON texts once the
    // stored record carries the given one's userId. A missing row is never unchanged.
    template <typename Record>
    static bool sameJson(const Record& given, const Record* stored) {
        if (!stored)
            return false;
        Record copy = *stored;
        copy.userId = given.userId;
        return copy.toJson().json.dump() == given.toJson().json.dump();
    }

protected:
    // Runs `body(executor)` as one job on the mapper's database.
    template <typename F>
    auto execute(F body) const -> QCoro::Task<std::invoke_result_t<F&, SqlExecutor&>>;
    // The asynchronous form of an operation: its synchronous form `method`, on a copy of this
    // mapper with copies of `arguments`, as one job.
    template <typename Self, typename R, typename... Params, typename... Args>
    QCoro::Task<R> runSync(R (Self::*method)(SqlExecutor&, Params...) const, Args... arguments) const {
        return execute([self = static_cast<const Self&>(*this), method, arguments...](SqlExecutor& ex) {
            return (self.*method)(ex, arguments...);
        });
    }
    // The asynchronous form of an update: `update(executor, row)` runs on the worker, and the stamps
    // it wrote into `row` (a copy of the record's row) come back into `record` when it changed.
    template <typename Record, typename Update>
    QCoro::Task<qint64> updateStamped(Record& record, Record row, Update update) const;

    // The conditions of the list filters on the sync state: dirty, in the trash, expunged.
    static void addStateConditions(QueryConditionBuilder& where, std::optional<bool> isDirty,
                                   std::optional<bool> isDeleted, std::optional<bool> isExpunged);
    // Removes the row `id` of `table` (the mapper's own table name).
    static qint64 deleteRow(SqlExecutor& ex, const QString& table, const QString& id);
    // Marks the row `id` of `table` expunged (dirty, stamped `now`) for the server to learn; a row
    // it never had is removed instead.
    static qint64 expungeRow(SqlExecutor& ex, const QString& table, const QString& id, bool neverSynced,
                             qint64 now);

    // The executor a job runs on: `txn` if set, else the current writing file (opened as needed).
    struct Target {
        std::optional<Database> database;
        QString path;
        SqlExecutor acquire() const;
    };
    Target target() const;

private:
    static QCoro::Task<bool> runTransactionOn(Target where, TransactionAction action);
};

template <typename F>
auto TBBase::execute(F body) const -> QCoro::Task<std::invoke_result_t<F&, SqlExecutor&>> {
    const Target where = target();
    auto job = [where, body = std::move(body)]() mutable {
        SqlExecutor ex = where.acquire();
        return body(ex);
    };
    // Named, not awaited as a temporary: g++ 12 destroys temporaries of an awaited expression twice.
    auto task = DbWorker::run(std::move(job));
    co_return co_await std::move(task);
}

template <typename Record, typename Update>
QCoro::Task<qint64> TBBase::updateStamped(Record& record, Record row, Update update) const {
    auto task = execute([row = std::move(row), update = std::move(update)](SqlExecutor& ex) mutable {
        const qint64 changed = update(ex, row);
        return std::pair{changed, changed > 0 ? UpdateStamps::of(row) : UpdateStamps{}};
    });
    const auto [changed, stamps] = co_await std::move(task);
    stamps.applyTo(record);
    co_return changed;
}

inline void TBBase::addStateConditions(QueryConditionBuilder& where, std::optional<bool> isDirty,
                                       std::optional<bool> isDeleted, std::optional<bool> isExpunged) {
    if (isDirty)
        where.add(QStringLiteral("dirty = ?"), *isDirty ? 1 : 0);
    if (isDeleted)
        where.add(*isDeleted ? QStringLiteral("deletedAt > ?") : QStringLiteral("deletedAt = ?"), 0);
    if (isExpunged)
        where.add(QStringLiteral("expunged = ?"), *isExpunged ? 1 : 0);
}

inline qint64 TBBase::deleteRow(SqlExecutor& ex, const QString& table, const QString& id) {
    return rawDelete(ex, QStringLiteral("DELETE FROM ") + table + QStringLiteral(" WHERE id=?"), {id});
}

inline qint64 TBBase::expungeRow(SqlExecutor& ex, const QString& table, const QString& id, bool neverSynced,
                                 qint64 now) {
    if (neverSynced)
        return deleteRow(ex, table, id);
    return rawUpdate(ex,
                     QStringLiteral("UPDATE ") + table +
                         QStringLiteral(" SET expunged=?, dirty=?, updatedAt=?, deletedAt=? WHERE id=?"),
                     {1, 1, now, now, id});
}

// The create rule, applied to the record before its INSERT.
template <typename Record>
void applyCreateRule(Record& record, const CreateOptions& options, qint64 now) {
    if (options.isSyncData) {
        record.dirty = 0;
        return;
    }
    record.dirty = 1;
    if (!options.isMergeData) {
        record.createdAt = now;
        record.updatedAt = now;
    }
}

// The stamps of the update rule, applied to a record found changed.
template <typename Record>
void applyUpdateRule(Record& record, const UpdateOptions& options, qint64 now) {
    if (options.isSyncData) {
        record.dirty = 0;
        return;
    }
    record.dirty = 1;
    record.updatedAt = now;
}

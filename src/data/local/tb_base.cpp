/*
 * Runs SQL on a SqlExecutor and turns the results into rows, texts, rowids or change counts. Calls
 * that are given an executor go through guarded, so a failure is logged, closes a database
 * executor and is thrown on; the overloads returning a task wrap them in execute. Driver
 * statements go back to the connection through recycle once their results are read, a step that a
 * throw skips. A transaction picks its Target before the job is queued, acquires the executor
 * inside the job and answers false when the action throws, while a failed acquire reaches the
 * awaiting caller.
 */
#include "data/local/tb_base.h"

#include "base/log_util.h"
#include "data/local/row_reader.h"
#include "data/local/sql_error.h"

#include <QSqlRecord>

#include <exception>
#include <set>

namespace {

QString errorText(const std::exception& e) {
    if (const auto* sql = dynamic_cast<const SqlError*>(&e))
        return sql->message();
    return QString::fromUtf8(e.what());
}

// The failure rule shared by the four raw operations: log with the operation's prefix, close the
// executor when it is a database, raise the same failure again.
template <typename F>
auto guarded(SqlExecutor& ex, const char* prefix, F&& statement) {
    // Covers whatever the lambda calls, so a std::exception thrown by a row visitor also closes a
    // database executor. Other exception types pass through with neither log nor close.
    try {
        return statement();
    } catch (const std::exception& e) {
        LogUtil::e(QString::fromUtf8(prefix) + errorText(e));
        ex.safeClose();
        throw;
    }
}

} // namespace

TBBase::Rows TBBase::rawQuery(SqlExecutor& ex, const QString& sql, const QVariantList& arguments) {
    return rawQueryWithText(ex, sql, arguments, {}, nullptr);
}

// Appends to `texts` without clearing it, one entry per row, so an initially empty list stays
// index for index with the rows. With a null `texts` the column name is dropped and that column
// stays in the row.
TBBase::Rows TBBase::rawQueryWithText(SqlExecutor& ex, const QString& sql, const QVariantList& arguments,
                                      const QString& textColumn, QStringList* texts) {
    Rows rows;
    rawQueryEach(ex, sql, arguments, texts ? textColumn : QString(), [&](const Row& row, QString&& text) {
        rows.push_back(row);
        if (texts)
            texts->append(std::move(text));
    });
    return rows;
}

qint64 TBBase::rawQueryEach(SqlExecutor& ex, const QString& sql, const QVariantList& arguments,
                            const QString& textColumn, const RowVisitor& each) {
    return guarded(ex, "rawQuery 失败: ", [&] {
        QSqlQuery q = ex.exec(sql, arguments);
        const QSqlRecord record = q.record();
        const int columns = record.count();
        // A name the result lacks also gives -1: every column then lands in the row and the
        // visitor gets an empty text.
        const int textAt = textColumn.isEmpty() ? -1 : record.indexOf(textColumn);
        std::vector<std::string> names;
        names.reserve(columns);
        for (int i = 0; i < columns; ++i)
            names.push_back(record.fieldName(i).toStdString());
        // With distinct column names one map serves every row, its values replaced in place; a
        // name given twice keeps the later value, as an assignment by key does.
        const bool distinct = std::set<std::string>(names.begin(), names.end()).size() == names.size();
        Row row = Row::object();
        // Placing the keys in column order lets the loop below advance `slot` in step with the
        // columns, which needs Row to iterate in insertion order. The text column gets no key and
        // moves no slot: for id, body, title with body as text, title is the second slot.
        if (distinct) {
            for (int i = 0; i < columns; ++i) {
                if (i != textAt)
                    row[names[i]] = nullptr;
            }
        }
        qint64 count = 0;
        // Gathered over all rows because recycle can inspect only the row the query stands on, and
        // after the last next() there is none.
        bool readLargeValue = false;
        while (q.next()) {
            QString text;
            auto slot = row.begin();
            for (int i = 0; i < columns; ++i) {
                const QVariant value = q.value(i);
                readLargeValue = readLargeValue || SqlExecutor::isLargeValue(value);
                if (i == textAt)
                    text = value.toString();
                else if (distinct)
                    *slot++ = row_reader::jsonOf(value);
                else
                    row[names[i]] = row_reader::jsonOf(value);
            }
            // The next iteration overwrites this same row, so a visitor must copy what it keeps,
            // as rawQueryWithText does with push_back.
            each(row, std::move(text));
            ++count;
        }
        ex.recycle(sql, std::move(q), readLargeValue);
        return count;
    });
}

// `read` does the stepping itself, and its return value is the answer. It must not keep the query
// reference, since the statement is moved away right after.
qint64 row_reader::runQuery(SqlExecutor& ex, const QString& sql, const QVariantList& arguments,
                            const std::function<qint64(QSqlQuery& query)>& read) {
    return guarded(ex, "rawQuery 失败: ", [&] {
        QSqlQuery q = ex.exec(sql, arguments);
        const qint64 count = read(q);
        ex.recycle(sql, std::move(q));
        return count;
    });
}

qint64 row_reader::runDirect(SqlExecutor& ex, const QString& sql, const QVariantList& arguments,
                             const std::function<bool(sqlite3_stmt* statement)>& row) {
    return guarded(ex, "rawQuery 失败: ", [&] { return ex.execDirect(sql, arguments, row); });
}

qint64 row_reader::runKept(SqlExecutor& ex, const QString& sql, const QVariantList& arguments,
                           const SqlExecutor::KeptRows& rows) {
    return guarded(ex, "rawQuery 失败: ", [&] { return ex.execKept(sql, arguments, rows); });
}

qint64 TBBase::rawInsert(SqlExecutor& ex, const QString& sql, const QVariantList& arguments) {
    return guarded(ex, "rawInsert 失败: ", [&]() -> qint64 {
        QSqlQuery q = ex.exec(sql, arguments);
        // The last rowid belongs to the connection, not to this statement: an insert that added
        // nothing (OR IGNORE, a SELECT without rows) answers 0.
        const qint64 id = q.numRowsAffected() <= 0 ? 0 : q.lastInsertId().toLongLong();
        // The id is taken before this because recycle finishes the query. An ignored duplicate has
        // 0 affected rows and answers 0, even if the connection's last rowid is still 41.
        ex.recycle(sql, std::move(q));
        return id;
    });
}

// Answers the number of rows changed, not a rowid like the overload taking SQL text. `ex` serves
// only the failure handling; the statement runs on the connection it was prepared on.
qint64 TBBase::rawInsert(SqlExecutor& ex, SqlExecutor::Repeated& statement, const QVariantList& arguments) {
    return guarded(ex, "rawInsert 失败: ", [&] { return statement.run(arguments); });
}

namespace {
// Left unguarded so that each caller logs a failure once, under its own prefix.
qint64 changedRows(SqlExecutor& ex, const QString& sql, const QVariantList& arguments) {
    QSqlQuery q = ex.exec(sql, arguments);
    const qint64 changed = q.numRowsAffected();
    ex.recycle(sql, std::move(q));
    return changed;
}
} // namespace

qint64 TBBase::rawUpdate(SqlExecutor& ex, const QString& sql, const QVariantList& arguments) {
    return guarded(ex, "rawUpdate 失败: ", [&] { return changedRows(ex, sql, arguments); });
}

qint64 TBBase::rawDelete(SqlExecutor& ex, const QString& sql, const QVariantList& arguments) {
    return guarded(ex, "rawDelete 失败: ", [&] { return changedRows(ex, sql, arguments); });
}

// Not a coroutine itself: its parameters die when it returns the task, so the lambda holds copies.
QCoro::Task<TBBase::Rows> TBBase::rawQuery(QString sql, QVariantList arguments) const {
    return execute([sql, arguments](SqlExecutor& ex) { return rawQuery(ex, sql, arguments); });
}

QCoro::Task<qint64> TBBase::rawInsert(QString sql, QVariantList arguments) const {
    return execute([sql, arguments](SqlExecutor& ex) { return rawInsert(ex, sql, arguments); });
}

QCoro::Task<qint64> TBBase::rawUpdate(QString sql, QVariantList arguments) const {
    return execute([sql, arguments](SqlExecutor& ex) { return rawUpdate(ex, sql, arguments); });
}

QCoro::Task<qint64> TBBase::rawDelete(QString sql, QVariantList arguments) const {
    return execute([sql, arguments](SqlExecutor& ex) { return rawDelete(ex, sql, arguments); });
}

// Holds either a database or a path, never both filled in here; the path is read now, so a later
// change of current file does not redirect the statement.
TBBase::Target TBBase::target() const {
    if (txn)
        return Target{txn, {}};
    return Target{std::nullopt, WriterDB::instance().currentPath()};
}

SqlExecutor TBBase::Target::acquire() const {
    if (database) {
        // A given database is never reopened here; only the path branch goes to WriterDB for a
        // connection.
        if (!database->isOpen())
            throw SqlError(QStringLiteral("database is closed: ") + database->path());
        return SqlExecutor(database->connection(), false);
    }
    return SqlExecutor(WriterDB::acquireOnWorker(path), false);
}

// Unlike target(), this does not consult `txn`.
QCoro::Task<bool> TBBase::runTransaction(TransactionAction action) {
    // The current file is chosen now, on the caller's thread, like any other statement's.
    return runTransactionOn(Target{std::nullopt, WriterDB::instance().currentPath()}, std::move(action));
}

QCoro::Task<bool> TBBase::runTransaction(Database database, TransactionAction action) {
    return runTransactionOn(Target{std::move(database), {}}, std::move(action));
}

QCoro::Task<bool> TBBase::runTransactionOn(Target where, TransactionAction action) {
    auto task = DbWorker::run([where, action = std::move(action)]() -> bool {
        SqlExecutor ex = where.acquire(); // failing to obtain the database is raised as it is
        try {
            DbWorker::instance().transaction(ex.database().connection(), action);
            return true;
        } catch (const std::exception& e) {
            LogUtil::d(QStringLiteral("runTransaction 失败: ") + errorText(e));
        } catch (...) {
            LogUtil::d(QStringLiteral("runTransaction 失败: unknown error"));
        }
        // Raw operations on a transaction's executor leave the connection open when they fail, so
        // it is closed here, after transaction() has thrown. This executor was made with the
        // transaction flag false, so safeClose acts.
        ex.safeClose();
        return false;
    });
    co_return co_await std::move(task);
}

// A missing key answers 0, the same as a stored 0.
qint64 TBBase::intValue(const Row& row, const char* key) {
    auto it = row.find(key);
    return it == row.end() ? 0 : row_reader::intOf(*it);
}

// Suits single-value queries: one row {"COUNT(*)": 7} gives 7, and no rows give 0.
qint64 TBBase::firstInt(const Rows& rows) {
    if (rows.empty() || rows.front().empty())
        return 0;
    const Row& row = rows.front();
    return intValue(row, row.begin().key().c_str());
}

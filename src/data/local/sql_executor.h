#pragma once

#include "data/local/database.h"

#include <QSqlQuery>
#include <QString>
#include <QVariantList>

#include <functional>
#include <memory>

struct sqlite3_stmt;

// A text argument already in UTF-8, the form the file stores: Repeated binds its bytes as they are.
struct SqlUtf8Text {
    QByteArray bytes;
};
Q_DECLARE_METATYPE(SqlUtf8Text)

// Where a statement runs, on the worker thread: an open database, or a transaction open on one.
// Mapper bodies take it by reference; inside a transaction's action every statement goes through
// the transaction's executor.
class SqlExecutor {
public:
    static constexpr std::size_t maxKeptStatements = 256;

    SqlExecutor(std::shared_ptr<DbConnection> connection, bool transaction)
        : connection_(std::move(connection))
        , transaction_(transaction) {}

    bool isTransaction() const { return transaction_; }
    QString path() const { return connection_->path; }
    Database database() const { return Database(connection_); }

    // Prepares and runs one statement with positional arguments; throws SqlError on any failure.
    // Values only ever travel as bound arguments. A statement of the same text handed back by
    // `recycle` is run again instead of being prepared anew.
    QSqlQuery exec(const QString& sql, const QVariantList& arguments = {});
    // Runs `sql` on a statement of SQLite's own, prepared on this connection, and hands each row to
    // `row` (which answers false to stop); answers the number of rows handed. For reads of a value
    // of megabytes: Qt's driver converts every column of a statement's first row to UTF-16 and
    // copies it while the statement runs, before anything is read. Arguments are bound as the
    // driver binds them, failures throw SqlError as exec's do.
    qint64 execDirect(const QString& sql, const QVariantList& arguments,
                      const std::function<bool(sqlite3_stmt* statement)>& row);
    // The same, on a statement this connection keeps by its text: prepared once, reset and its
    // arguments cleared after every run (so it holds no read open and no value). `rows` gets the
    // statement, bound, before its first step, and answers what this answers. For reads run again
    // and again; a text run while its statement is in use prepares its own.
    using KeptRows = std::function<qint64(KeptSqliteStatement& statement)>;
    qint64 execKept(const QString& sql, const QVariantList& arguments, const KeptRows& rows);
    // Steps a statement from execKept to its next row: false past the last; a failure throws
    // SqlError as exec's do.
    static bool step(sqlite3_stmt* statement, const QString& sql);
    // The names the driver gives the columns of `statement`.
    static QStringList columnNames(sqlite3_stmt* statement);
    // A statement of SQLite's own on this connection, prepared once and run again and again with
    // new arguments (the many rows one transaction writes), without the driver's copies of every
    // value; texts go as the UTF-8 the file stores. It must not outlive the executor's job.
    class Repeated {
    public:
        Repeated(SqlExecutor& ex, const QString& sql);
        Repeated(const Repeated&) = delete;
        Repeated& operator=(const Repeated&) = delete;
        ~Repeated();
        // Binds as exec binds (a null text as ""; an SqlUtf8Text as the text of its bytes) and
        // runs the statement to its end; answers the rows it changed. Failures throw SqlError as
        // exec's do.
        qint64 run(const QVariantList& arguments);

    private:
        std::shared_ptr<DbConnection> connection_;
        QString sql_;
        sqlite3_stmt* statement_ = nullptr;
    };

    // Hands a statement from `exec(sql)` back once its rows are read: it is reset (so it holds no
    // read open) and kept for the next run of the same text on this connection. A statement in use
    // is never shared, so a second run of a text while the first is still read prepares its own.
    // One that still holds a large value (bound, or in the driver's copy of the row it stands on,
    // or, as the caller says with `readLargeValue`, of a row it passed) is let go instead.
    void recycle(const QString& sql, QSqlQuery&& query, bool readLargeValue = false);

    // Whether a value is large enough (a long chapter's text) that a kept statement must not hold it.
    static bool isLargeValue(const QVariant& value);

    // Test hook: sees every statement with its arguments before it runs (on the worker thread).
    using TraceHook = std::function<void(const QString& sql, const QVariantList& arguments)>;
    static void setTraceHook(TraceHook hook);

    // Closes the database when this executor is one; a transaction is left to its runner.
    void safeClose();

private:
    std::shared_ptr<DbConnection> connection_;
    bool transaction_ = false;
};

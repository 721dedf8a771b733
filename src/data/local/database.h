#pragma once

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <qcoro/qcorotask.h>

#include <atomic>
#include <memory>
#include <unordered_map>

struct sqlite3_stmt;

struct SqliteStatementFinalizer {
    void operator()(sqlite3_stmt* statement) const;
};

// A statement prepared through SQLite itself and kept for the next run of its text, with the
// names of its columns as the driver names them, worked out once.
struct KeptSqliteStatement {
    std::unique_ptr<sqlite3_stmt, SqliteStatementFinalizer> handle;

    // SQLite prepares a statement again, in a step, after a change of the schema: asked after the
    // first step, the names are those of the statement that ran.
    const QStringList& columnNames();

private:
    QStringList columns_;
    int prepared_ = -1;
};

// One open file on the database worker. Only the worker thread touches `db`; `open` may be read
// from any thread.
struct DbConnection {
    QString path;
    QString name; // the Qt SQL connection name
    QSqlDatabase db;
    std::atomic<bool> open{false};
    // The file cannot be written (its permissions, a read-only file system): reads work and every
    // write fails. Set on the worker before the connection is handed out.
    bool readOnly = false;
    // Prepared statements handed back after use, by SQL text: the next run of the same text binds
    // and steps them instead of parsing it again. Emptied before the file closes.
    std::unordered_map<QString, QSqlQuery> statements;
    // The same for the statements run through SQLite itself (SqlExecutor::execKept).
    std::unordered_map<QString, KeptSqliteStatement> sqliteStatements;
};

// A handle to one opened database file, safe to copy and to hold on the UI thread. Every
// statement runs on the worker; a handle whose file was closed stays closed (statements on it
// fail) while the holder of the files opens a fresh connection on the next access.
class Database {
public:
    Database() = default;
    explicit Database(std::shared_ptr<DbConnection> connection)
        : connection_(std::move(connection)) {}

    bool isValid() const { return connection_ != nullptr; }
    bool isOpen() const { return connection_ && connection_->open.load(); }
    bool isReadOnly() const { return connection_ && connection_->readOnly; }
    QString path() const { return connection_ ? connection_->path : QString(); }
    const std::shared_ptr<DbConnection>& connection() const { return connection_; }

    // Closes the file's connection on the worker; closing a closed handle does nothing.
    QCoro::Task<> close() const;

    friend bool operator==(const Database& a, const Database& b) { return a.connection_ == b.connection_; }

private:
    std::shared_ptr<DbConnection> connection_;
};

#pragma once

#include "data/local/database.h"

#include <QSqlQuery>
#include <QString>
#include <QVariantList>

#include <memory>

// Where a statement runs, on the worker thread: an open database, or a transaction open on one.
// Mapper bodies take it by reference; inside a transaction's action every statement goes through
// the transaction's executor.
class SqlExecutor {
public:
    SqlExecutor(std::shared_ptr<DbConnection> connection, bool transaction)
        : connection_(std::move(connection))
        , transaction_(transaction) {}

    bool isTransaction() const { return transaction_; }
    QString path() const { return connection_->path; }
    Database database() const { return Database(connection_); }

    // Prepares and runs one statement with positional arguments; throws SqlError on any failure.
    // Values only ever travel as bound arguments.
    QSqlQuery exec(const QString& sql, const QVariantList& arguments = {});

    // Closes the database when this executor is one; a transaction is left to its runner.
    void safeClose();

private:
    std::shared_ptr<DbConnection> connection_;
    bool transaction_ = false;
};

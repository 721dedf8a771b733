#include "data/local/sql_executor.h"

#include "data/local/db_worker.h"
#include "data/local/sql_error.h"

#include <QSqlError>
#include <QSqlRecord>

#include <algorithm>

#include <mutex>

namespace {
std::mutex traceMutex;
SqlExecutor::TraceHook traceHook;

void trace(const QString& sql, const QVariantList& arguments) {
    SqlExecutor::TraceHook hook;
    {
        std::lock_guard lock(traceMutex);
        hook = traceHook;
    }
    if (hook)
        hook(sql, arguments);
}

// A statement keeps its last bound values, and Qt's driver keeps its own copy of the row the
// statement stood on, until the statement runs again. A kept statement that read or wrote a
// chapter's text would hold that text for as long as it is kept, so such a statement is let go.
constexpr qsizetype largeValueBytes = 64 * 1024;

} // namespace

bool SqlExecutor::isLargeValue(const QVariant& value) {
    switch (value.typeId()) {
    case QMetaType::QString:
        return static_cast<const QString*>(value.constData())->size() * qsizetype(sizeof(QChar)) >=
               largeValueBytes;
    case QMetaType::QByteArray:
        return static_cast<const QByteArray*>(value.constData())->size() >= largeValueBytes;
    default:
        return false;
    }
}

namespace {

bool holdsLargeValue(const QSqlQuery& query) {
    const QVariantList bound = query.boundValues();
    if (std::any_of(bound.cbegin(), bound.cend(), &SqlExecutor::isLargeValue))
        return true;
    if (!query.isValid())
        return false;
    const int columns = query.record().count();
    for (int i = 0; i < columns; ++i) {
        if (SqlExecutor::isLargeValue(query.value(i)))
            return true;
    }
    return false;
}

QString describe(const QSqlError& error, const QString& sql) {
    QString text = error.databaseText().isEmpty() ? error.text() : error.databaseText();
    if (!error.nativeErrorCode().isEmpty())
        text += QStringLiteral(" (code %1)").arg(error.nativeErrorCode());
    return text + QStringLiteral(", sql: ") + sql.simplified();
}
} // namespace

QSqlQuery SqlExecutor::exec(const QString& sql, const QVariantList& arguments) {
    if (!connection_->open)
        throw SqlError(QStringLiteral("database is closed: ") + connection_->path);
    trace(sql, arguments);
    QSqlQuery query = [&] {
        auto& kept = connection_->statements;
        if (const auto it = kept.find(sql); it != kept.end()) {
            QSqlQuery reused = std::move(it->second);
            kept.erase(it);
            return reused;
        }
        QSqlQuery prepared(connection_->db);
        prepared.setForwardOnly(true);
        if (!prepared.prepare(sql))
            throw SqlError(describe(prepared.lastError(), sql));
        return prepared;
    }();
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QVariant& value = arguments[i];
        // A null QString would be bound as SQL NULL; the columns hold "" for "no value" (a loose
        // chapter's volumeId, a book on the root shelf), and "volumeId = ''" must find them.
        if (value.typeId() == QMetaType::QString && value.toString().isNull())
            query.bindValue(int(i), QStringLiteral(""));
        else
            query.bindValue(int(i), value);
    }
    if (!query.exec())
        throw SqlError(describe(query.lastError(), sql));
    return query;
}

void SqlExecutor::setTraceHook(TraceHook hook) {
    std::lock_guard lock(traceMutex);
    traceHook = std::move(hook);
}

void SqlExecutor::recycle(const QString& sql, QSqlQuery&& query, bool readLargeValue) {
    if (!connection_->open || readLargeValue || holdsLargeValue(query))
        return;
    query.finish();
    auto& kept = connection_->statements;
    // The mappers' texts are a few dozen; texts built from lists of varying length would grow
    // the set without end, so it starts over when it is full.
    if (kept.size() >= maxKeptStatements)
        kept.clear();
    kept.insert_or_assign(sql, std::move(query));
}

void SqlExecutor::safeClose() {
    if (!transaction_)
        DbWorker::instance().close(connection_);
}

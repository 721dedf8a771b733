#include "data/local/sql_executor.h"

#include "data/local/db_worker.h"
#include "data/local/sql_error.h"

#include <QScopeGuard>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlRecord>
#include <QVarLengthArray>

#include <sqlite3.h>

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

namespace {
// The failure as the driver words it: SQLite's message, its code, the statement.
SqlError directError(sqlite3* db, int code, const QString& sql) {
    const QString message = QString::fromUtf16(static_cast<const char16_t*>(sqlite3_errmsg16(db)));
    return SqlError(message + QStringLiteral(" (code %1), sql: ").arg(code) + sql.simplified());
}

// Binds as Qt's SQLite driver binds: null as NULL, a null text as "" (see exec), numbers as
// numbers, bytes as a blob, anything else as its text.
int bindDirect(sqlite3_stmt* statement, int index, const QVariant& value) {
    if (value.isNull() && value.typeId() != QMetaType::QString)
        return sqlite3_bind_null(statement, index);
    switch (value.typeId()) {
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::LongLong:
        return sqlite3_bind_int64(statement, index, value.toLongLong());
    case QMetaType::ULongLong:
        return sqlite3_bind_int64(statement, index, sqlite3_int64(value.toULongLong()));
    case QMetaType::Double:
    case QMetaType::Float:
        return sqlite3_bind_double(statement, index, value.toDouble());
    case QMetaType::QByteArray: {
        const auto* bytes = static_cast<const QByteArray*>(value.constData());
        return sqlite3_bind_blob(statement, index, bytes->constData(), int(bytes->size()), SQLITE_TRANSIENT);
    }
    default: {
        const QString text = value.toString();
        return sqlite3_bind_text16(statement, index,
                                   text.isNull() ? static_cast<const void*>(u"") : text.utf16(),
                                   int(text.size() * qsizetype(sizeof(QChar))), SQLITE_TRANSIENT);
    }
    }
}

// The connection's SQLite handle; throws when the file is closed or not an SQLite one.
sqlite3* sqliteHandle(const DbConnection& connection) {
    if (!connection.open)
        throw SqlError(QStringLiteral("database is closed: ") + connection.path);
    const QVariant handle = connection.db.driver() ? connection.db.driver()->handle() : QVariant();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
        throw SqlError(QStringLiteral("not an SQLite connection: ") + connection.path);
    return *static_cast<sqlite3* const*>(handle.constData());
}

sqlite3_stmt* prepareDirect(sqlite3* db, const QString& sql) {
    sqlite3_stmt* prepared = nullptr;
    const int code =
        sqlite3_prepare16_v2(db, sql.utf16(), int(sql.size() * qsizetype(sizeof(QChar))), &prepared, nullptr);
    if (code != SQLITE_OK) {
        sqlite3_finalize(prepared);
        throw directError(db, code, sql);
    }
    return prepared;
}

void bindAll(sqlite3_stmt* statement, const QVariantList& arguments, const QString& sql) {
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        if (const int bound = bindDirect(statement, int(i + 1), arguments[i]); bound != SQLITE_OK)
            throw directError(sqlite3_db_handle(statement), bound, sql);
    }
}
} // namespace

void SqliteStatementFinalizer::operator()(sqlite3_stmt* statement) const {
    sqlite3_finalize(statement);
}

qint64 SqlExecutor::execDirect(const QString& sql, const QVariantList& arguments,
                               const std::function<bool(sqlite3_stmt* statement)>& row) {
    sqlite3* const db = sqliteHandle(*connection_);
    trace(sql, arguments);
    const std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> statement(prepareDirect(db, sql),
                                                                          &sqlite3_finalize);
    bindAll(statement.get(), arguments, sql);
    qint64 count = 0;
    for (;;) {
        const int stepped = sqlite3_step(statement.get());
        if (stepped == SQLITE_DONE)
            return count;
        if (stepped != SQLITE_ROW)
            throw directError(db, stepped, sql);
        ++count;
        if (!row(statement.get()))
            return count;
    }
}

SqlExecutor::Repeated::Repeated(SqlExecutor& ex, const QString& sql)
    : connection_(ex.connection_)
    , sql_(sql)
    , statement_(prepareDirect(sqliteHandle(*connection_), sql)) {}

SqlExecutor::Repeated::~Repeated() {
    sqlite3_finalize(statement_);
}

qint64 SqlExecutor::Repeated::run(const QVariantList& arguments) {
    sqlite3* const db = sqliteHandle(*connection_);
    trace(sql_, arguments);
    // The texts' bytes stay here until the statement has run, so SQLite reads them in place.
    QVarLengthArray<QByteArray, 16> texts;
    texts.reserve(arguments.size());
    const auto cleared = qScopeGuard([this] {
        sqlite3_reset(statement_);
        sqlite3_clear_bindings(statement_);
    });
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QVariant& value = arguments[i];
        int bound = SQLITE_OK;
        if (value.typeId() == QMetaType::QString) {
            // A null text's bytes are "" as well, bound as the empty text exec binds.
            texts.append(static_cast<const QString*>(value.constData())->toUtf8());
            bound = sqlite3_bind_text(statement_, int(i + 1), texts.back().constData(),
                                      int(texts.back().size()), SQLITE_STATIC);
        } else if (value.typeId() == qMetaTypeId<SqlUtf8Text>()) {
            const QByteArray& bytes = static_cast<const SqlUtf8Text*>(value.constData())->bytes;
            bound = sqlite3_bind_text(statement_, int(i + 1), bytes.constData(), int(bytes.size()),
                                      SQLITE_STATIC);
        } else {
            bound = bindDirect(statement_, int(i + 1), value);
        }
        if (bound != SQLITE_OK)
            throw directError(db, bound, sql_);
    }
    if (const int stepped = sqlite3_step(statement_); stepped != SQLITE_DONE && stepped != SQLITE_ROW)
        throw directError(db, stepped, sql_);
    return sqlite3_changes64(db);
}

qint64 SqlExecutor::execKept(const QString& sql, const QVariantList& arguments, const KeptRows& rows) {
    sqlite3* const db = sqliteHandle(*connection_);
    trace(sql, arguments);
    KeptSqliteStatement kept;
    auto& statements = connection_->sqliteStatements;
    if (const auto it = statements.find(sql); it != statements.end()) {
        kept = std::move(it->second);
        statements.erase(it);
    } else {
        sqlite3_stmt* prepared = nullptr;
        const int code = sqlite3_prepare16_v3(db, sql.utf16(), int(sql.size() * qsizetype(sizeof(QChar))),
                                              SQLITE_PREPARE_PERSISTENT, &prepared, nullptr);
        kept.handle.reset(prepared);
        if (code != SQLITE_OK)
            throw directError(db, code, sql);
    }
    sqlite3_stmt* const statement = kept.handle.get();
    // Reset on every way out, a failure included: a statement left standing on a row keeps a read
    // open on the file.
    const auto release = qScopeGuard([statement] {
        sqlite3_reset(statement);
        sqlite3_clear_bindings(statement);
    });
    bindAll(statement, arguments, sql);
    const qint64 answer = rows(kept);
    if (connection_->open) {
        // As `recycle` keeps the driver's statements: the set starts over when it is full.
        if (statements.size() >= maxKeptStatements)
            statements.clear();
        statements.insert_or_assign(sql, std::move(kept));
    }
    return answer;
}

const QStringList& KeptSqliteStatement::columnNames() {
    if (const int prepared = sqlite3_stmt_status(handle.get(), SQLITE_STMTSTATUS_REPREPARE, 0);
        prepared != prepared_) {
        columns_ = SqlExecutor::columnNames(handle.get());
        prepared_ = prepared;
    }
    return columns_;
}

QStringList SqlExecutor::columnNames(sqlite3_stmt* statement) {
    QStringList names;
    const int count = sqlite3_column_count(statement);
    names.reserve(count);
    // As the driver names them (QSQLiteResult): the name SQLite gives, without double quotes.
    for (int i = 0; i < count; ++i)
        names.append(QString::fromUtf16(static_cast<const char16_t*>(sqlite3_column_name16(statement, i)))
                         .remove(u'"'));
    return names;
}

bool SqlExecutor::step(sqlite3_stmt* statement, const QString& sql) {
    const int stepped = sqlite3_step(statement);
    if (stepped == SQLITE_ROW)
        return true;
    if (stepped == SQLITE_DONE)
        return false;
    throw directError(sqlite3_db_handle(statement), stepped, sql);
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

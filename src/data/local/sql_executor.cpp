#include "data/local/sql_executor.h"

#include "data/local/db_worker.h"
#include "data/local/sql_error.h"

#include <QSqlError>

namespace {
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
    QSqlQuery query(connection_->db);
    query.setForwardOnly(true);
    if (!query.prepare(sql))
        throw SqlError(describe(query.lastError(), sql));
    for (const QVariant& value : arguments) {
        // A null QString would be bound as SQL NULL; the columns hold "" for "no value" (a loose
        // chapter's volumeId, a book on the root shelf), and "volumeId = ''" must find them.
        if (value.typeId() == QMetaType::QString && value.toString().isNull())
            query.addBindValue(QStringLiteral(""));
        else
            query.addBindValue(value);
    }
    if (!query.exec())
        throw SqlError(describe(query.lastError(), sql));
    return query;
}

void SqlExecutor::safeClose() {
    if (!transaction_)
        DbWorker::instance().close(connection_);
}

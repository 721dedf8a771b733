/*
 * Keeps the sync mark in the single row of book_sync. The overloads taking an SqlExecutor hold the
 * SQL, and the task overloads pass a copy of this object to execute and call them there. Reading
 * and updating the mark both create the row first when it is missing, so neither needs a setup
 * call.
 */
#include "data/local/tb_sync.h"

#include "base/clock.h"
#include "data/local/schema_sql.h"

const QString& TBSync::createTableSQL() {
    return schema_sql::syncTable;
}

const QString& TBSync::createIndexSQL() {
    return schema_sql::syncIndexes;
}

qint64 TBSync::getTotalRow(SqlExecutor& ex) const {
    return firstInt(rawQuery(ex, QStringLiteral("SELECT COUNT(id) FROM book_sync")));
}

void TBSync::tryCreateSyncUsn(SqlExecutor& ex) const {
    // Inserting only into an empty table keeps it at one row and leaves a stored mark as it is.
    if (getTotalRow(ex) == 0)
        rawInsert(ex, QStringLiteral("INSERT INTO book_sync(lastSyncUsn) VALUES(?)"), {0});
}

qint64 TBSync::findLastSyncUsn(SqlExecutor& ex) const {
    tryCreateSyncUsn(ex);
    const Rows rows = rawQuery(ex, QStringLiteral("SELECT * FROM book_sync"));
    return rows.empty() ? 0 : intValue(rows.front(), "lastSyncUsn");
}

qint64 TBSync::updateSyncUsn(SqlExecutor& ex, qint64 usn) const {
    // On an empty table the UPDATE would match nothing and the new mark would be lost.
    tryCreateSyncUsn(ex);
    // No WHERE: the table holds the one row.
    return rawUpdate(ex, QStringLiteral("UPDATE book_sync SET lastSyncUsn=?, updatedAt=?"),
                     {usn, Clock::nowMs()});
}

QCoro::Task<qint64> TBSync::getTotalRow() const {
    return execute([self = *this](SqlExecutor& ex) { return self.getTotalRow(ex); });
}

QCoro::Task<> TBSync::tryCreateSyncUsn() const {
    return execute([self = *this](SqlExecutor& ex) { self.tryCreateSyncUsn(ex); });
}

QCoro::Task<qint64> TBSync::findLastSyncUsn() const {
    return execute([self = *this](SqlExecutor& ex) { return self.findLastSyncUsn(ex); });
}

QCoro::Task<qint64> TBSync::updateSyncUsn(qint64 usn) const {
    return execute([self = *this, usn](SqlExecutor& ex) { return self.updateSyncUsn(ex, usn); });
}

/*
 * Counts, clears, fills and samples the random_name table. The coroutines wrap their SQL in a job
 * for NameDB::run and await its result, while the two insert functions work directly on the
 * executor they are given, so they belong inside a job that already runs on the worker. They open
 * no transaction themselves: grouping the inserts and undoing them after a failure is left to the
 * caller, as NameDB::transaction does.
 */
#include "services/names/db_random_name.h"

#include "services/names/name_db.h"

#include "data/local/sql_error.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

QCoro::Task<qint64> DBRandomName::getTotalRow() {
    auto task = NameDB::run([](SqlExecutor& ex) -> qint64 {
        QSqlQuery q = ex.exec(QStringLiteral("SELECT COUNT(id) FROM random_name"));
        return q.next() ? q.value(0).toLongLong() : 0;
    });
    co_return co_await std::move(task);
}

// The table's AUTOINCREMENT counter survives the DELETE, so rows inserted afterwards get ids above
// the old ones instead of starting at 1 again.
QCoro::Task<qint64> DBRandomName::clearAllData() {
    auto task = NameDB::run([](SqlExecutor& ex) -> qint64 {
        return ex.exec(QStringLiteral("DELETE FROM random_name")).numRowsAffected();
    });
    co_return co_await std::move(task);
}

// record.id is not bound: SQLite assigns the id, which is read back from the same query.
qint64 DBRandomName::createRandom(const RandomNameEntity& record, SqlExecutor& txn) {
    QSqlQuery q = txn.exec(QStringLiteral("INSERT INTO random_name(type, location, category, condition, "
                                          "content) VALUES(?, ?, ?, ?, ?)"),
                           {record.type.value(), record.location.value(), record.category.value(),
                            record.condition.value(), record.content.value()});
    return q.lastInsertId().toLongLong();
}

void DBRandomName::createRandomList(const QList<RandomNameEntity>& records, SqlExecutor& txn) {
    if (records.isEmpty())
        return;
    // Preparing the statement once instead of per row more than halves the fill of the shipped
    // asset, during which the worker runs nothing else.
    const QString sql = QStringLiteral(
        "INSERT INTO random_name(type, location, category, condition, content) VALUES(?, ?, ?, ?, ?)");
    const Database database = txn.database();
    // The query below is built on the raw connection instead of going through the executor, so a
    // closed database is caught here, with its path in the message.
    if (!database.isOpen())
        throw SqlError(QStringLiteral("database is closed: ") + database.path());
    // This is the connection the caller's transaction is open on, so the inserts commit or roll
    // back with it.
    QSqlQuery q(database.connection()->db);
    if (!q.prepare(sql))
        throw SqlError(q.lastError().text() + QStringLiteral(", sql: ") + sql);
    for (const RandomNameEntity& record : records) {
        // Positions 0 to 4 follow the column order in the INSERT text; changing one means changing
        // the other.
        q.bindValue(0, record.type.value());
        q.bindValue(1, record.location.value());
        q.bindValue(2, record.category.value());
        q.bindValue(3, record.condition.value());
        q.bindValue(4, record.content.value());
        // The first failing row ends the loop. Rows inserted before it stay pending until the
        // transaction around the call rolls back.
        if (!q.exec())
            throw SqlError(q.lastError().text() + QStringLiteral(", sql: ") + sql);
    }
}

QCoro::Task<QList<RandomNameEntity>> DBRandomName::findRandomNameList(QString type,
                                                                      std::optional<QString> location,
                                                                      std::optional<QString> category,
                                                                      std::optional<QString> condition,
                                                                      qint64 count) {
    QString sql = QStringLiteral("SELECT * FROM random_name WHERE type=?");
    QVariantList arguments{type};
    // Each clause and its argument are added together, which keeps the placeholders and values in
    // step. With only category given, the text has "type=? AND category=?" and the arguments are
    // type, category, count. An empty string still filters, for rows whose column is empty; only
    // an absent value drops the condition.
    if (location) {
        sql += QStringLiteral(" AND location=?");
        arguments << *location;
    }
    if (category) {
        sql += QStringLiteral(" AND category=?");
        arguments << *category;
    }
    if (condition) {
        sql += QStringLiteral(" AND condition=?");
        arguments << *condition;
    }
    // The shuffle covers all matching rows before LIMIT cuts it, so count must be the last
    // argument bound.
    sql += QStringLiteral(" ORDER BY RANDOM() LIMIT ?");
    arguments << count;

    // Tasks are named before they are awaited: g++ 12 destroys temporaries of an awaited
    // expression twice.
    auto task = NameDB::run([sql, arguments](SqlExecutor& ex) {
        QList<RandomNameEntity> list;
        QSqlQuery q = ex.exec(sql, arguments);
        while (q.next()) {
            RandomNameEntity record;
            // Columns are read by name, so the order SELECT * returns them in does not matter.
            record.id = q.value(QStringLiteral("id")).toLongLong();
            record.type = q.value(QStringLiteral("type")).toString();
            record.location = q.value(QStringLiteral("location")).toString();
            record.category = q.value(QStringLiteral("category")).toString();
            record.condition = q.value(QStringLiteral("condition")).toString();
            record.content = q.value(QStringLiteral("content")).toString();
            list.append(std::move(record));
        }
        return list;
    });
    co_return co_await std::move(task);
}

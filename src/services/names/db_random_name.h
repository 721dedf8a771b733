#pragma once

#include "data/local/sql_executor.h"
#include "entity/random_name_entity.h"

#include <QList>
#include <QString>
#include <qcoro/qcorotask.h>

#include <optional>

// The one table of the random-name database. Failures reach the caller as SqlError.
class DBRandomName {
public:
    static QCoro::Task<qint64> getTotalRow();
    // Deletes every row; the number deleted.
    static QCoro::Task<qint64> clearAllData();
    // Worker side, inside a transaction of NameDB: inserts the record's five texts; the new id.
    static qint64 createRandom(const RandomNameEntity& record, SqlExecutor& txn);
    // The same for many records through one prepared statement (the loader's fill).
    static void createRandomList(const QList<RandomNameEntity>& records, SqlExecutor& txn);
    // At most `count` rows of `type`, narrowed by each code that is given, in random order;
    // every call draws anew.
    static QCoro::Task<QList<RandomNameEntity>> findRandomNameList(QString type,
                                                                   std::optional<QString> location = {},
                                                                   std::optional<QString> category = {},
                                                                   std::optional<QString> condition = {},
                                                                   qint64 count = 9999);
};

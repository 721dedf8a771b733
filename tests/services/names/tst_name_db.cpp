/*
 * Exercises the random-name table through DBRandomName and NameDB against a real SQLite file:
 * filters, row limits, random order, reopening and rollback. A case inserts its own rows with
 * insertAll() and reads them back with findRandomNameList() or getTotalRow(). The database calls
 * are tasks, so awaitTask() has to finish one before the next step can rely on it. The cases share
 * one database file, and init() empties its table before each of them.
 */
#include "base/log_util.h"
#include "data/local/sql_error.h"
#include "services/names/db_random_name.h"
#include "services/names/name_db.h"
#include "support/await_task.h"
#include "support/log_capture.h"
#include "support/test_env.h"

#include <QSet>
#include <QSqlQuery>

#include <sys/stat.h>

using quill_test::awaitTask;

namespace {
RandomNameEntity entry(const QString& type, const QString& location, const QString& category,
                       const QString& condition, const QString& content) {
    RandomNameEntity record;
    record.type = type;
    record.location = location;
    record.category = category;
    record.condition = condition;
    record.content = content;
    return record;
}

// The lambda copies the list, so it does not depend on the caller's variable while the transaction
// runs. With one transaction for the whole list, a failed insert leaves none of the rows behind.
void insertAll(const QList<RandomNameEntity>& records) {
    awaitTask(NameDB::transaction([records](SqlExecutor& txn) {
        for (const auto& record : records)
            DBRandomName::createRandom(record, txn);
    }));
}

// Turns a cell of the test data into a filter argument. Any text other than "-" is passed on as a
// value to match.
std::optional<QString> code(const QString& text) {
    return text == QStringLiteral("-") ? std::nullopt : std::optional<QString>(text);
}
} // namespace

class TestNameDB : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls this before each data row as well as each function, so a row of
    // filterAndLimit() never sees what the row before it inserted.
    void init() {
        LogUtil::enabled = true;
        LogUtil::level = 4;
        awaitTask(DBRandomName::clearAllData());
    }

    void emptyTable() {
        QCOMPARE(awaitTask(DBRandomName::getTotalRow()), qint64(0));
        QVERIFY(awaitTask(DBRandomName::findRandomNameList(QStringLiteral("1"))).isEmpty());
        // The queries above have opened the database by now, so the file must exist on disk.
        QVERIFY(QFile::exists(NameDB::path()));
        QVERIFY(NameDB::path().endsWith(QStringLiteral("/quill_db/name_database.db")));
        // Beside the books: only the user reads it.
        struct stat st {};
        QCOMPARE(::stat(QFile::encodeName(NameDB::path()).constData(), &st), 0);
        // The mask drops the file-type bits that st_mode also carries: a regular file gives
        // 0100600 & 0777 = 0600.
        QCOMPARE(int(st.st_mode & 0777), 0600);
    }

    // The expected counts follow from the rows that filterAndLimit() inserts. Type "1" has 5 rows
    // with location "1", then 30 with condition "1" and 3 with condition "2", so 5 + 30 + 3 = 38;
    // type "2" has 2. Change a loop bound there and these numbers must change too.
    void filterAndLimit_data() {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("location");
        QTest::addColumn<QString>("category");
        QTest::addColumn<QString>("condition");
        QTest::addColumn<qint64>("count");
        QTest::addColumn<int>("expected");
        // "-" leaves the code out of the query.
        QTest::newRow("type only, default count") << "1"
                                                  << "-"
                                                  << "-"
                                                  << "-" << qint64(9999) << 38;
        QTest::newRow("surnames") << "1"
                                  << "1"
                                  << "1"
                                  << "-" << qint64(9999) << 5;
        // 30 rows match, so the limit cuts the result to 21. The next data row has the same limit
        // but only 3 matches, and gets all 3.
        QTest::newRow("given names, limited") << "1"
                                              << "2"
                                              << "1"
                                              << "1" << qint64(21) << 21;
        QTest::newRow("fewer than count") << "1"
                                          << "2"
                                          << "1"
                                          << "2" << qint64(21) << 3;
        QTest::newRow("condition without location") << "1"
                                                    << "-"
                                                    << "-"
                                                    << "2" << qint64(9999) << 3;
        QTest::newRow("no match") << "1"
                                  << "3"
                                  << "-"
                                  << "-" << qint64(21) << 0;
        QTest::newRow("other type") << "2"
                                    << "-"
                                    << "-"
                                    << "-" << qint64(21) << 2;
        // The quotes must reach SQLite as part of a value. Spliced into the statement, the OR
        // would hold for every row. The count of 99 is above the 40 inserted rows, so the limit
        // could not hide that.
        QTest::newRow("hostile code is a value") << "1' OR '1'='1"
                                                 << "-"
                                                 << "-"
                                                 << "-" << qint64(99) << 0;
    }

    void filterAndLimit() {
        QFETCH(QString, type);
        QFETCH(QString, location);
        QFETCH(QString, category);
        QFETCH(QString, condition);
        QFETCH(qint64, count);
        QFETCH(int, expected);

        QList<RandomNameEntity> rows;
        for (int i = 0; i < 5; ++i)
            rows << entry("1", "1", "1", "", QStringLiteral("姓%1").arg(i));
        for (int i = 0; i < 30; ++i)
            rows << entry("1", "2", "1", "1", QStringLiteral("男%1").arg(i));
        for (int i = 0; i < 3; ++i)
            rows << entry("1", "2", "1", "2", QStringLiteral("女%1").arg(i));
        // The second type keeps the type filter honest: a query that ignored it would return 40
        // rows where 38 are expected.
        rows << entry("2", "", "", "", "剑法甲") << entry("2", "", "", "", "剑法乙");
        insertAll(rows);
        // Confirms that all 40 rows arrived, so a wrong count further down points to the query and
        // not to the inserts.
        QCOMPARE(awaitTask(DBRandomName::getTotalRow()), qint64(rows.size()));

        const auto found = awaitTask(
            DBRandomName::findRandomNameList(type, code(location), code(category), code(condition), count));
        QCOMPARE(found.size(), expected);
        // The inserted contents are all distinct, which lets the size of this set stand for the
        // number of different rows returned.
        QSet<QString> contents;
        for (const auto& record : found) {
            QCOMPARE(record.type, type);
            // A column is compared only when its filter was given. Without one, mixed codes are
            // correct, as in the first data row, which returns both locations.
            if (code(location))
                QCOMPARE(record.location, location);
            if (code(category))
                QCOMPARE(record.category, category);
            if (code(condition))
                QCOMPARE(record.condition, condition);
            // entry() sets no id, so a positive one must have come from the database.
            QVERIFY(record.id > 0);
            contents.insert(record.content);
        }
        QCOMPARE(contents.size(), expected); // no row twice
    }

    void drawsInRandomOrder() {
        QList<RandomNameEntity> rows;
        for (int i = 0; i < 40; ++i)
            rows << entry("8", "", "", "", QStringLiteral("兽%1").arg(i));
        insertAll(rows);
        const auto first = awaitTask(DBRandomName::findRandomNameList("8"));
        bool differs = false;
        // The loop stops at the first draw that differs. Two shuffles of 40 rows agree by chance
        // only once in 40! times, so five equal draws mean the order is not random.
        for (int attempt = 0; attempt < 5 && !differs; ++attempt) {
            const auto again = awaitTask(DBRandomName::findRandomNameList("8"));
            // Equal sizes must be certain before the loop below uses positions of first to index
            // again.
            QCOMPARE(again.size(), first.size());
            for (qsizetype i = 0; i < first.size(); ++i)
                differs = differs || again[i].content != first[i].content;
        }
        QVERIFY2(differs, "five draws of 40 rows came back in the same order");
    }

    // A file already at version 1 opens with no schema step and keeps its rows.
    void reopenExistingFile() {
        insertAll({entry("9", "", "", "", "灵芝"), entry("9", "", "", "", "雪莲")});
        const QString path = NameDB::path();
        // The close runs on the database worker. The next query must then open the file afresh,
        // which is when a schema step would run.
        awaitTask(DbWorker::run([path] { DbWorker::instance().closePath(path); }));

        // Capturing starts after the close, so log lines from the first opening are not counted.
        LogCapture log;
        QCOMPARE(awaitTask(DBRandomName::getTotalRow()), qint64(2));
        QCOMPARE(log.count(QStringLiteral("创建名字数据表")), 0);
        QCOMPARE(log.count(QStringLiteral("更新名字数据表")), 0);
        const int version = awaitTask(NameDB::run([](SqlExecutor& ex) {
            QSqlQuery q = ex.exec(QStringLiteral("PRAGMA user_version"));
            // -1 marks a missing result row and cannot be confused with 0, SQLite's user_version
            // for a new file.
            return q.next() ? q.value(0).toInt() : -1;
        }));
        QCOMPARE(version, NameDB::version);
    }

    // A failing transaction undoes its inserts and is raised unchanged, without a log line; the
    // database stays usable.
    void failureIsRaisedAndRolledBack() {
        LogCapture log;
        // The first insert succeeds before the second statement fails on the missing table, so one
        // row is pending when the exception leaves the lambda. The zero count below shows that it
        // was undone.
        QVERIFY_THROWS_EXCEPTION(SqlError, awaitTask(NameDB::transaction([](SqlExecutor& txn) {
                                     DBRandomName::createRandom(entry("1", "1", "1", "", "张"), txn);
                                     txn.exec(QStringLiteral("INSERT INTO no_such_table VALUES(1)"));
                                 })));
        QVERIFY(log.lines().isEmpty());
        QCOMPARE(awaitTask(DBRandomName::getTotalRow()), qint64(0));
        // SQLite refuses to begin a transaction inside another on one connection, so this insert
        // also shows that the failed one was ended.
        insertAll({entry("1", "1", "1", "", "李")});
        QCOMPARE(awaitTask(DBRandomName::getTotalRow()), qint64(1));
    }
};

QUILL_TEST_MAIN(TestNameDB)
#include "tst_name_db.moc"

#include "base/clock.h"
#include "base/log_util.h"
#include "data/local/db_worker.h"
#include "data/local/row_reader.h"
#include "data/local/sql_error.h"
#include "data/local/tb_base.h"
#include "data/local/tb_group.h"
#include "data/local/writer_db.h"
#include "entity/book_entity.h"
#include "support/await_task.h"
#include "support/log_capture.h"
#include "support/test_env.h"

#include <sqlite3.h>

using quill_test::awaitTask;

class TestTBBase : public QObject {
    Q_OBJECT

    static qint64 groupCount() {
        return TBBase::firstInt(awaitTask(TBBase().rawQuery("SELECT COUNT(id) FROM book_group")));
    }

private Q_SLOTS:
    void init() {
        LogUtil::enabled = true;
        LogUtil::level = 4;
        awaitTask(TBBase().rawDelete("DELETE FROM book_group"));
    }

    void rawOperations() {
        const TBBase tb;
        QVERIFY(awaitTask(tb.rawInsert("INSERT INTO book_group(id, name, sort) VALUES(?, ?, ?)",
                                       {"a", "甲", 3})) > 0);
        // An insert that adds nothing answers 0, not the connection's last rowid.
        QCOMPARE(
            awaitTask(tb.rawInsert("INSERT OR IGNORE INTO book_group(id, name) VALUES(?, ?)", {"a", "dup"})),
            qint64(0));
        QCOMPARE(awaitTask(tb.rawUpdate("UPDATE book_group SET sort=? WHERE id=?", {5, "nope"})), qint64(0));
        QCOMPARE(awaitTask(tb.rawUpdate("UPDATE book_group SET sort=?", {5})), qint64(1));

        // Values keep their kind: integers, texts, NULL; a hostile text stays a value.
        const QString hostile = "x'); DROP TABLE book; --";
        awaitTask(tb.rawInsert("INSERT INTO book_group(id, name, usn) VALUES(?, ?, NULL)", {"b", hostile}));
        const auto rows = awaitTask(tb.rawQuery("SELECT id, name, sort, usn FROM book_group ORDER BY id"));
        QCOMPARE(rows.size(), size_t(2));
        QCOMPARE(rows[0].dump(), std::string(R"({"id":"a","name":"甲","sort":5,"usn":null})"));
        QCOMPARE(QString::fromStdString(rows[1].at("name").get<std::string>()), hostile);
        // Nothing of one row is left in the next.
        QVERIFY(rows[1].at("sort").is_null());
        // A column name given twice keeps the later value.
        QCOMPARE(awaitTask(tb.rawQuery("SELECT 1 AS n, 2 AS m, 3 AS n")).front().dump(),
                 std::string(R"({"n":3,"m":2})"));
        QCOMPARE(awaitTask(tb.rawQuery("SELECT * FROM book")).size(), size_t(0));

        QCOMPARE(awaitTask(tb.rawDelete("DELETE FROM book_group WHERE id=?", {"a"})), qint64(1));
        QCOMPARE(groupCount(), qint64(1));

        QueryConditionBuilder none;
        QCOMPARE(none.joinConditions(), QString("1=1"));
        QueryConditionBuilder two;
        two.add("dirty = ?", 1);
        two.add("deletedAt > ?", 0);
        QCOMPARE(two.joinConditions(), QString("dirty = ? AND deletedAt > ?"));
        QCOMPARE(two.arguments, (QVariantList{1, 0}));
    }

    // The create rule is shared by every mapper; one mapper shows it.
    void createFlags_data() {
        QTest::addColumn<bool>("isMergeData");
        QTest::addColumn<bool>("isSyncData");
        QTest::addColumn<qint64>("dirty");
        QTest::addColumn<bool>("stamped");
        QTest::newRow("local") << false << false << qint64(1) << true;
        QTest::newRow("merged from the offline file") << true << false << qint64(1) << false;
        QTest::newRow("from the server") << false << true << qint64(0) << false;
        QTest::newRow("both: the server wins") << true << true << qint64(0) << false;
    }

    void createFlags() {
        QFETCH(bool, isMergeData);
        QFETCH(bool, isSyncData);
        QFETCH(qint64, dirty);
        QFETCH(bool, stamped);
        const QDateTime now(QDate(2026, 5, 1), QTime(8, 0));
        ManualClock clock(now);
        GroupEntity g;
        g.id = QString("g");
        g.name = QString("n");
        g.usn = 17;
        g.dirty = 5;
        g.createdAt = 100;
        g.updatedAt = 200;
        QVERIFY(awaitTask(TBGroup().createGroup(g, {.isMergeData = isMergeData, .isSyncData = isSyncData})) >
                0);
        const GroupPtr stored = awaitTask(TBGroup().findGroup("g"));
        for (const GroupEntity* r : {&g, stored.get()}) {
            QCOMPARE(r->dirty, dirty);
            QCOMPARE(r->usn, qint64(17));
            QCOMPARE(r->createdAt, stamped ? now.toMSecsSinceEpoch() : qint64(100));
            QCOMPARE(r->updatedAt, stamped ? now.toMSecsSinceEpoch() : qint64(200));
        }
    }

    void failingStatement_data() {
        QTest::addColumn<int>("op");
        QTest::addColumn<QString>("prefix");
        QTest::newRow("query") << 0 << "rawQuery 失败: ";
        QTest::newRow("insert") << 1 << "rawInsert 失败: ";
        QTest::newRow("update") << 2 << "rawUpdate 失败: ";
        QTest::newRow("delete") << 3 << "rawDelete 失败: ";
    }

    void failingStatement() {
        QFETCH(int, op);
        QFETCH(QString, prefix);
        const Database db = awaitTask(WriterDB::instance().db());
        const TBBase tb;
        LogCapture log;
        const QString bad = "UPDATE no_such_table SET x=1";
        switch (op) {
        case 0:
            QVERIFY_THROWS_EXCEPTION(SqlError, awaitTask(tb.rawQuery(bad)));
            break;
        case 1:
            QVERIFY_THROWS_EXCEPTION(SqlError, awaitTask(tb.rawInsert(bad)));
            break;
        case 2:
            QVERIFY_THROWS_EXCEPTION(SqlError, awaitTask(tb.rawUpdate(bad)));
            break;
        default:
            QVERIFY_THROWS_EXCEPTION(SqlError, awaitTask(tb.rawDelete(bad)));
        }
        QCOMPARE(log.count(prefix), 1);
        QVERIFY(log.lines().first().startsWith("[error]"));
        QVERIFY(!db.isOpen());
        QCOMPARE(groupCount(), qint64(0)); // reopened without any other action
    }

    void awaitedOnATemporaryMapper() {
        // The way callers write it: a mapper made in the awaited expression itself.
        auto caller = []() -> QCoro::Task<qint64> {
            const auto rows = co_await TBBase().rawQuery("SELECT 41 + 1 AS n");
            const Database db = co_await WriterDB::instance().db();
            co_return TBBase::firstInt(rows) + qint64((co_await TBBase(db).rawQuery("SELECT 1")).size());
        };
        QCOMPARE(awaitTask(caller()), qint64(43));
    }

    // Statements are kept by text for the next run; one still being read is never handed out
    // twice, and a kept one holds no read open.
    void keptStatements() {
        const Database db = awaitTask(WriterDB::instance().db());
        auto task = DbWorker::run([db] {
            SqlExecutor ex(db.connection(), false);
            QStringList out;
            const QString create = "CREATE TABLE scratch (x INTEGER)";
            ex.exec(create);
            for (int i = 1; i <= 3; ++i)
                TBBase::rawInsert(ex, "INSERT INTO scratch(x) VALUES(?)", {i});
            const QString select = "SELECT x FROM scratch ORDER BY x";
            QSqlQuery outer = ex.exec(select);
            outer.next();
            out << outer.value(0).toString();
            QSqlQuery inner = ex.exec(select);
            while (inner.next())
                out << inner.value(0).toString();
            while (outer.next())
                out << outer.value(0).toString();
            ex.recycle(select, std::move(inner));
            ex.recycle(select, std::move(outer));
            // Run again from the start, left half read and handed back: the table can still be
            // dropped, which a statement in progress would refuse.
            QSqlQuery again = ex.exec(select);
            again.next();
            out << again.value(0).toString();
            ex.recycle(select, std::move(again));
            ex.exec("DROP TABLE scratch");
            // The kept statement of a dropped table fails like a new one would.
            try {
                ex.exec(select);
                out << "ran";
            } catch (const SqlError&) {
                out << "refused";
            }
            return out;
        });
        QCOMPARE(awaitTask(std::move(task)), (QStringList{"1", "1", "2", "3", "2", "3", "1", "refused"}));
    }

    // The same for the statements run through SQLite itself: one left half read, or whose reader
    // failed, holds no read open, a run inside a run of the same text gets its own, and a kept one
    // whose table was dropped fails like a new one.
    void keptSqliteStatements() {
        const Database db = awaitTask(WriterDB::instance().db());
        auto task = DbWorker::run([db] {
            SqlExecutor ex(db.connection(), false);
            QStringList out;
            ex.exec("CREATE TABLE scratch (x INTEGER)");
            for (int i = 1; i <= 3; ++i)
                TBBase::rawInsert(ex, "INSERT INTO scratch(x) VALUES(?)", {i});
            const QString select = "SELECT x FROM scratch WHERE x >= ? ORDER BY x";
            const auto rows = [&](KeptSqliteStatement& kept, qint64 stopAfter) {
                qint64 count = 0;
                while (count < stopAfter && SqlExecutor::step(kept.handle.get(), select)) {
                    out << QString::number(sqlite3_column_int64(kept.handle.get(), 0));
                    ++count;
                }
                return count;
            };
            ex.execKept(select, {1}, [&](KeptSqliteStatement& outer) {
                rows(outer, 1);
                ex.execKept(select, {2}, [&](KeptSqliteStatement& inner) { return rows(inner, 9); });
                return rows(outer, 9);
            });
            ex.execKept(select, {1}, [&](KeptSqliteStatement& kept) { return rows(kept, 1); });
            try {
                ex.execKept(select, {1}, [&](KeptSqliteStatement& kept) -> qint64 {
                    rows(kept, 1);
                    throw SqlError("reader failed");
                });
            } catch (const SqlError&) {
                out << "failed";
            }
            ex.execKept(select, {3}, [&](KeptSqliteStatement& kept) {
                out << kept.columnNames();
                return rows(kept, 0);
            });
            // A statement left standing on a row would refuse this.
            ex.exec("DROP TABLE scratch");
            try {
                ex.execKept(select, {1}, [&](KeptSqliteStatement& kept) { return rows(kept, 9); });
                out << "ran";
            } catch (const SqlError&) {
                out << "refused";
            }
            return out;
        });
        QCOMPARE(awaitTask(std::move(task)),
                 (QStringList{"1", "2", "3", "2", "3", "1", "1", "failed", "x", "refused"}));
    }

    // A kept statement holds its bound values and the driver's copy of a row until it runs again,
    // so one that wrote or read a long chapter's text is let go; one that moved short texts is kept.
    void keptStatementsHoldNoLongText_data() {
        QTest::addColumn<int>("length");
        QTest::addColumn<bool>("kept");
        QTest::newRow("short") << 1000 << true;
        QTest::newRow("just below 64 KB") << 32767 << true;
        QTest::newRow("64 KB") << 32768 << false;
        QTest::newRow("a million characters") << 1'000'000 << false;
    }

    void keptStatementsHoldNoLongText() {
        QFETCH(int, length);
        QFETCH(bool, kept);
        const Database db = awaitTask(WriterDB::instance().db());
        const QString text(length, QChar(0x7b80));
        auto task = DbWorker::run([db, text] {
            SqlExecutor ex(db.connection(), false);
            const auto& statements = db.connection()->statements;
            ex.exec("DELETE FROM book_chapter WHERE bookId = 'kept'");
            TBBase::rawInsert(ex, "INSERT INTO book_chapter(id, bookId, content) VALUES('k1', 'kept', '')");
            // A short row after the long one: the driver's own copy is of the first row.
            TBBase::rawInsert(ex, "INSERT INTO book_chapter(id, bookId, content) VALUES('k2', 'kept', 'x')");
            QList<bool> out;
            const QString update = "UPDATE book_chapter SET content = ? WHERE id = ?";
            TBBase::rawUpdate(ex, update, {text, "k1"});
            out << (statements.count(update) == 1);
            const QString select = "SELECT * FROM book_chapter WHERE bookId = 'kept' ORDER BY id";
            QStringList read;
            TBBase::rawQueryEach(ex, select, {}, "content",
                                 [&read](const TBBase::Row&, QString&& content) { read << content; });
            out << (statements.count(select) == 1) << (read == QStringList{text, "x"});
            const QString selectRecords = select + " LIMIT 2";
            const auto records = queryRecordList<ChapterEntity>(ex, selectRecords);
            out << (statements.count(selectRecords) == 1)
                << (records.size() == 2 && records[0]->content == text);
            return out;
        });
        QCOMPARE(awaitTask(std::move(task)), (QList<bool>{kept, kept, true, kept, true}));
    }

    // A connection that wrote megabytes keeps their pages while it works and gives them back once
    // no job has come for a while.
    void idleConnectionGivesBackItsPages() {
        DbWorker& worker = DbWorker::instance();
        worker.setIdleReleaseMs(50);
        const auto restore = qScopeGuard([&worker] { worker.setIdleReleaseMs(DbWorker::idleReleaseMs); });
        const Database db = awaitTask(WriterDB::instance().db());
        const QString text(1'000'000, QChar(0x7b80)); // 3 MB as UTF-8
        auto writing = DbWorker::run([db, text, &worker] {
            SqlExecutor ex(db.connection(), false);
            ex.exec("CREATE TABLE scratch_pages (t TEXT)");
            for (int i = 0; i < 3; ++i)
                TBBase::rawInsert(ex, "INSERT INTO scratch_pages(t) VALUES(?)", {text});
            // Counted on the worker, where releases run: one after this is one after the job.
            return std::pair(DbWorker::cachedBytes(*db.connection()), worker.idleReleasesRun());
        });
        const auto [written, releasesBefore] = awaitTask(std::move(writing));
        QVERIFY(written >= DbWorker::idleReleaseBytes);
        // Asked only after the release: every job starts the idle time again.
        QTRY_VERIFY_WITH_TIMEOUT(worker.idleReleasesRun() > releasesBefore, 20000);
        auto reading = DbWorker::run([db] {
            const qint64 cached = DbWorker::cachedBytes(*db.connection());
            SqlExecutor(db.connection(), false).exec("DROP TABLE scratch_pages");
            return cached;
        });
        QVERIFY(awaitTask(std::move(reading)) < DbWorker::idleReleaseBytes);
    }

    void transactionRollsBack() {
        LogCapture log;
        const bool ok = awaitTask(TBBase::runTransaction([](SqlExecutor& txn) {
            TBBase::rawInsert(txn, "INSERT INTO book_group(id, name) VALUES(?, ?)", {"t1", "a"});
            TBBase::rawInsert(txn, "INSERT INTO book_group(id, name) VALUES(?, ?)", {"t2", "b"});
            TBBase::rawInsert(txn, "INSERT INTO book_group(id, name) VALUES(?, ?)", {"t1", "duplicate"});
        }));
        QVERIFY(!ok);
        QCOMPARE(groupCount(), qint64(0));
        // The failing statement is an error line; the transaction's own line is only debug.
        QCOMPARE(log.count("rawInsert 失败: "), 1);
        QCOMPARE(log.count("runTransaction 失败: "), 1);
        for (const QString& line : log.lines()) {
            if (line.contains("runTransaction 失败: "))
                QVERIFY(line.startsWith("[debug]"));
        }

        QVERIFY(awaitTask(TBBase::runTransaction([](SqlExecutor& txn) {
            TBBase::rawInsert(txn, "INSERT INTO book_group(id, name) VALUES(?, ?)", {"t3", "c"});
        })));
        QCOMPARE(groupCount(), qint64(1));

        // A C++ failure of the action rolls back as well.
        QVERIFY(!awaitTask(TBBase::runTransaction([](SqlExecutor& txn) {
            TBBase::rawDelete(txn, "DELETE FROM book_group");
            throw std::runtime_error("stop");
        })));
        QCOMPARE(groupCount(), qint64(1));
    }
};

QUILL_TEST_MAIN(TestTBBase)
#include "tst_tb_base.moc"

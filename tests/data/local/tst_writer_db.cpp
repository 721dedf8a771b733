/*
 * Checks how WriterDB creates, opens, repairs, upgrades, switches and deletes its SQLite files. A
 * test prepares a file through WriterDB, with plain Qt SQL or in a child process, opens it, then
 * reads the schema and rows back through TBBase. Log lines are counted to tell whether a step of
 * the opening ran, so the tests depend on the exact message texts. Where a file is opened a second
 * time it is closed first, so that the opening steps run again. The login provider and the log
 * switches are shared by the whole process, which is why they are set again around the tests.
 */
#include "base/log_util.h"
#include "data/local/sql_error.h"
#include "data/local/tb_base.h"
#include "data/local/tb_book.h"
#include "data/local/tb_chapter.h"
#include "data/local/tb_group.h"
#include "data/local/tb_volume.h"
#include "data/local/writer_db.h"
#include "pages/book/logics/book_full_search_logic.h"
#include "support/await_task.h"
#include "support/log_capture.h"
#include "support/test_env.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QUuid>

#include <sys/stat.h>

using quill_test::awaitTask;

namespace {

// The full set of indexes in a version 3 file. freshFile demands exactly this set and upgrade
// looks for its members, so an index added to the schema belongs here and in the count of 33 in
// upgrade.
const QStringList allIndexes = {"idx_book_groupId",
                                "idx_book_dirty",
                                "idx_book_deletedAt",
                                "idx_book_expunged",
                                "idx_book_sort",
                                "idx_book_groupId_dirty_deletedAt",
                                "idx_book_groupId_expunged_sort",
                                "idx_book_chapter_bookId",
                                "idx_book_chapter_bookId_deletedAt_type",
                                "idx_book_chapter_deletedAt_expunged",
                                "idx_book_chapter_sort",
                                "idx_book_chapter_volumeId_type",
                                "idx_book_chapter_wordCount",
                                "idx_book_chapter_history_chapterId",
                                "idx_book_chapter_history_createdAt",
                                "idx_book_chapter_history_chapterId_createdAt",
                                "idx_book_group_sort",
                                "idx_book_group_dirty",
                                "idx_book_group_expunged",
                                "idx_book_statistic_createdAt",
                                "idx_book_statistic_dirty",
                                "idx_book_statistic_wordCount_inputSeconds",
                                "idx_book_statistic_range",
                                "idx_book_sync_lastSyncUsn",
                                "idx_book_volume_bookId",
                                "idx_book_volume_sort",
                                "idx_book_volume_deletedAt",
                                "idx_book_volume_expunged",
                                "idx_book_volume_dirty",
                                "idx_book_volume_bookId_sort",
                                "idx_book_volume_bookId_deletedAt_expunged",
                                "idx_book_chapter_bookId_sort_id",
                                "idx_book_chapter_volumeId_type_sort_id"};

// Takes one column as text so that rows can be compared with a string list. Strings are used as
// they are and other values are dumped, so the number 3 becomes "3". The key must be in every row,
// because at() throws otherwise.
QStringList column(const TBBase::Rows& rows, const char* key) {
    QStringList out;
    for (const auto& row : rows)
        out << QString::fromStdString(row.at(key).is_string() ? row.at(key).get<std::string>()
                                                              : row.at(key).dump());
    return out;
}

// Binds TBBase to the given database. A TBBase made without one works on the file that the login
// state selects.
TBBase::Rows query(const Database& db, const QString& sql) {
    return awaitTask(TBBase(db).rawQuery(sql));
}

// Leaves out the indexes SQLite makes by itself, whose names begin with sqlite_. The names come
// back sorted, so a list compared with them must be sorted too.
QStringList indexNames(const Database& db) {
    QStringList names = column(
        query(db, "SELECT name FROM sqlite_master WHERE type='index' AND name NOT LIKE 'sqlite_%'"), "name");
    names.sort();
    return names;
}

// Writes a file the way an older release left it: every table, but the volume sort kept as text.
void writeOldFile(const QString& path, int version) {
    // A fresh connection name for each call, because adding a second connection under a used name
    // would replace the first. The file must not hold these tables yet, as CREATE TABLE fails on
    // an existing one.
    const QString name = QUuid::createUuid().toString();
    {
        // This block ends before removeDatabase so that db and q are gone by then; Qt warns about
        // a connection that is still in use.
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", name);
        db.setDatabaseName(path);
        QVERIFY(db.open());
        QSqlQuery q(db);
        // Two details serve the upgrade test. The indexes idx_stray and idx odd"name are not part
        // of the schema, and the second can be dropped only if its quote is doubled. The two
        // volumes have the sorts '12' and 'abc', one that reads as a number and one that does not.
        const QStringList statements = {
            "CREATE TABLE book_group (id TEXT PRIMARY KEY, name TEXT, sort INTEGER, usn INTEGER, dirty "
            "INTEGER, "
            "expunged INTEGER, createdAt INTEGER, updatedAt INTEGER)",
            "CREATE TABLE book (id TEXT PRIMARY KEY, groupId TEXT, recentChapterId TEXT, cover TEXT, name "
            "TEXT, "
            "author TEXT, tag TEXT, quickInput TEXT, sort INTEGER, usn INTEGER, dirty INTEGER, expunged "
            "INTEGER, "
            "createdAt INTEGER, updatedAt INTEGER, deletedAt INTEGER)",
            "CREATE TABLE book_volume (id TEXT PRIMARY KEY, bookId TEXT, title TEXT, sort TEXT, usn TEXT, "
            "dirty INTEGER, expunged TEXT, createdAt INTEGER, updatedAt INTEGER, deletedAt INTEGER)",
            "CREATE TABLE book_chapter (id TEXT PRIMARY KEY, bookId TEXT, volumeId TEXT, title TEXT, content "
            "TEXT, "
            "wordCount INTEGER, type INTEGER, sort INTEGER, usn INTEGER, conflict INTEGER, dirty INTEGER, "
            "expunged INTEGER, createdAt INTEGER, updatedAt INTEGER, deletedAt INTEGER)",
            "CREATE TABLE book_chapter_history (id INTEGER PRIMARY KEY AUTOINCREMENT, chapterId TEXT, title "
            "TEXT, "
            "content TEXT, wordCount INTEGER, createdAt INTEGER, updatedAt INTEGER)",
            "CREATE TABLE book_statistic (id TEXT PRIMARY KEY, inputSeconds INTEGER, inputWordCount INTEGER, "
            "usn INTEGER, dirty INTEGER, createdAt INTEGER, updatedAt INTEGER)",
            "CREATE TABLE book_sync (id INTEGER PRIMARY KEY AUTOINCREMENT, lastSyncUsn INTEGER, createdAt "
            "INTEGER, "
            "updatedAt INTEGER)",
            "CREATE INDEX idx_book_volume_bookId ON book_volume(bookId)",
            "CREATE INDEX idx_stray ON book(name)",
            "CREATE INDEX \"idx odd\"\"name\" ON book(author)",
            "INSERT INTO book_volume VALUES('v1', 'b', 'one', '12', '3', 0, '0', 1, 2, 0)",
            "INSERT INTO book_volume VALUES('v2', 'b', 'two', 'abc', '0', 1, '0', 1, 2, 0)",
            QString("PRAGMA user_version = %1").arg(version)};
        for (const QString& sql : statements)
            QVERIFY2(q.exec(sql), qPrintable(sql));
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
}

// Opens the file as the program does one it cannot write.
QCoro::Task<Database> openReadOnly(QString path) {
    // Goes to the worker directly, because the read-only option has to be set; the other options
    // are the program's own. The path is copied into the coroutine and again into the lambda, so
    // neither refers to a string of the caller that may be gone when the job runs.
    auto task = DbWorker::run([path] {
        DbOpenOptions options = WriterDB::openOptions();
        options.readOnly = true;
        return Database(DbWorker::instance().acquire(path, options));
    });
    co_return co_await std::move(task);
}

// Sets the login state that WriterDB sees for as long as the object lives. set may be called again
// to change accounts during a test, and the destructor installs an empty provider so that a later
// test does not land in this account's file. The provider holds a copy of the state, not a
// reference.
struct LoginScope {
    explicit LoginScope(WriterLoginState state) { set(state); }
    ~LoginScope() { WriterDB::setLoginStateProvider({}); }
    void set(WriterLoginState state) {
        WriterDB::setLoginStateProvider([state] { return state; });
    }
};

} // namespace

// Files and the login provider outlive a single test, so tests use file names or user numbers of
// their own, remove an old file first, or put the state back at the end.
class TestWriterDB : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Tests count log lines, and nullStatesAreRepairedOnOpen turns logging off along the way, so
    // it is turned on again before each test.
    void init() {
        LogUtil::enabled = true;
        LogUtil::level = 4;
    }

    void freshFile() {
        const Database db = awaitTask(WriterDB::instance().offlineDB());
        QVERIFY(db.path().endsWith("/quill_db/writer_database_0.db"));
        QVERIFY(QFile::exists(db.path()));

        // Ordering by rowid lists the tables as they were created. sqlite_sequence is left out
        // because SQLite adds it itself for the AUTOINCREMENT tables.
        QCOMPARE(column(query(db, "SELECT name FROM sqlite_master WHERE type='table' AND name != "
                                  "'sqlite_sequence' ORDER BY rowid"),
                        "name"),
                 (QStringList{"book_group", "book", "book_volume", "book_chapter", "book_chapter_history",
                              "book_chapter_conflict", "book_statistic", "book_sync"}));
        QStringList expected = allIndexes;
        expected.sort();
        QCOMPARE(indexNames(db), expected);
        QCOMPARE(column(query(db, "PRAGMA user_version"), "user_version"), QStringList{"3"});
        QCOMPARE(column(query(db, "PRAGMA journal_mode"), "journal_mode"), QStringList{"wal"});
        // The fourth column is sort. It must be INTEGER here, whereas writeOldFile makes it TEXT.
        QCOMPARE(column(query(db, "PRAGMA table_info(book_volume)"), "type"),
                 (QStringList{"TEXT", "TEXT", "TEXT", "INTEGER", "TEXT", "INTEGER", "TEXT", "INTEGER",
                              "INTEGER", "INTEGER"}));
        // The conflict table has the columns of book_chapter in the same order, but no index
        // beyond those SQLite makes itself. A column added to one table has to be added to the
        // other.
        QCOMPARE(column(query(db, "PRAGMA table_info(book_chapter_conflict)"), "name"),
                 column(query(db, "PRAGMA table_info(book_chapter)"), "name"));
        QVERIFY(
            query(db,
                  "SELECT name FROM sqlite_master WHERE type='index' AND tbl_name='book_chapter_conflict' "
                  "AND name NOT LIKE 'sqlite_%'")
                .empty());
        QCOMPARE(column(query(db, "PRAGMA table_info(book_chapter_history)"), "type").first(),
                 QString("INTEGER"));

        // Two first opens of one file share its one connection.
        auto a = WriterDB::openFile(QDir::tempPath() + "/shared.db");
        // The second open starts before the first is awaited, so both are under way together and
        // must still end with the same connection.
        auto b = WriterDB::openFile(QDir::tempPath() + "/shared.db");
        const Database first = awaitTask(std::move(a));
        QCOMPARE(awaitTask(std::move(b)), first);
        awaitTask(first.close());
    }

    // A book, volume or chapter without a deletion time (another tool wrote it) is live: the next
    // open stores 0 and the shelf lists it.
    void missingDeletionTimeReadsAsLive() {
        const QString path = QDir::tempPath() + "/null_deleted.db";
        // A file left by an earlier run would already hold the ids inserted below.
        QFile::remove(path);
        Database db = awaitTask(WriterDB::openFile(path));
        awaitTask(TBBase(db).rawInsert(
            "INSERT INTO book(id, name, sort, usn, dirty, expunged, createdAt, updatedAt, deletedAt) "
            "VALUES('b', '旧书', 1, 0, 0, 0, 1, 1, NULL)"));
        awaitTask(
            TBBase(db).rawInsert("INSERT INTO book_chapter(id, bookId, volumeId, title, content, wordCount, "
                                 "type, sort, usn, dirty, expunged, createdAt, updatedAt, deletedAt) "
                                 "VALUES('c', 'b', '', '章', '文', 1, 0, 1, 0, 0, 0, 1, 1, NULL)"));
        // The repair belongs to opening, not to reading: in this session the NULL matches no
        // condition on deletedAt, so the book is not listed.
        QVERIFY(awaitTask(TBBook(db).findBookList(BookListFilter{.isDeleted = false})).isEmpty());
        awaitTask(db.close());
        db = awaitTask(WriterDB::openFile(path));
        const auto books = awaitTask(TBBook(db).findBookList(BookListFilter{.isDeleted = false}));
        QCOMPARE(books.size(), 1);
        QCOMPARE(books.first()->chapterCount, 1);
        // typeof reports how the value is stored. An untouched row would give "null", so this
        // proves that 0 was written to both tables and not merely read in place of the NULL.
        QCOMPARE(column(query(db, "SELECT typeof(deletedAt) AS t FROM book UNION ALL "
                                  "SELECT typeof(deletedAt) FROM book_chapter"),
                        "t"),
                 (QStringList{"integer", "integer"}));
        awaitTask(db.close());
    }

    // A NULL in any other column the reads compare hides a row as well: a book on neither the shelf
    // nor the trash, a chapter missing from the catalogue, the search and the push. The next open
    // stores the value the row reads as, with one warning line, and every read finds the rows again.
    // A file that cannot be written keeps its NULLs, and its rows read as if repaired.
    void nullStatesAreRepairedOnOpen_data() {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("columnName");
        QTest::addColumn<bool>("readOnly");
        // Nine columns, each tried on a writable and a read-only open, give 18 rows.
        const QList<std::pair<const char*, const char*>> columns = {
            {"book", "groupId"},          {"book", "expunged"},         {"book_group", "expunged"},
            {"book_volume", "expunged"},  {"book_volume", "deletedAt"}, {"book_chapter", "type"},
            {"book_chapter", "volumeId"}, {"book_chapter", "expunged"}, {"book_chapter", "conflict"}};
        for (const auto& [table, columnName] : columns) {
            QTest::addRow("%s.%s", table, columnName) << table << columnName << false;
            QTest::addRow("%s.%s read-only", table, columnName) << table << columnName << true;
        }
    }
    void nullStatesAreRepairedOnOpen() {
        QFETCH(QString, table);
        QFETCH(QString, columnName);
        QFETCH(bool, readOnly);
        const QString path = QDir::tempPath() + QStringLiteral("/null_%1_%2.db").arg(table, columnName);
        // The path is built from table and column only, so the read-only row meets the file its
        // writable twin left.
        QFile::remove(path);
        Database db = awaitTask(WriterDB::openFile(path));
        const TBBase raw(db);
        awaitTask(raw.rawInsert(
            "INSERT INTO book_group(id, name, sort, usn, dirty, expunged, createdAt, updatedAt) "
            "VALUES('g', '组', 2, 0, 0, 0, 1, 1)"));
        awaitTask(raw.rawInsert("INSERT INTO book(id, groupId, name, sort, usn, dirty, expunged, createdAt, "
                                "updatedAt, deletedAt) VALUES('b', '', '书', 1, 0, 0, 0, 1, 1, 0)"));
        awaitTask(
            raw.rawInsert("INSERT INTO book_volume(id, bookId, title, sort, usn, dirty, expunged, createdAt, "
                          "updatedAt, deletedAt) VALUES('v', 'b', '卷', 1, 0, 0, 0, 1, 1, 0)"));
        const QString chapter =
            "INSERT INTO book_chapter(id, bookId, volumeId, title, content, wordCount, type, "
            "sort, usn, conflict, dirty, expunged, createdAt, updatedAt, deletedAt) VALUES";
        // Both chapters are dirty and free of conflict, and both contain the word searched for
        // below. c stands outside any volume and d inside v, so the checks can tell the two places
        // apart.
        awaitTask(
            raw.rawInsert(chapter + "('c', 'b', '', '章', '青简的正文', 5, 0, 1, 0, 0, 1, 0, 1, 1, 0)"));
        awaitTask(
            raw.rawInsert(chapter + "('d', 'b', 'v', '卷中章', '卷中的正文', 5, 0, 2, 0, 0, 1, 0, 1, 1, 0)"));
        // Every row but the chapter in the volume, whose repaired volume would move it.
        const QString nulls =
            QStringLiteral("SELECT count(*) AS n FROM main.%1 WHERE %2 IS NULL").arg(table, columnName);
        // Only book_chapter has a row d; in the other tables the condition spares nothing.
        awaitTask(
            raw.rawUpdate(QStringLiteral("UPDATE %1 SET %2 = NULL WHERE id <> 'd'").arg(table, columnName)));
        // Counted before the reopen, to be compared with the read-only file afterwards. The main
        // prefix in the query names the file's own table; for a bare name SQLite looks in the temp
        // schema first.
        const QStringList nullRows = column(query(db, nulls), "n");
        awaitTask(db.close());

        // Capturing begins after the file is closed, so only lines of the reopen are counted.
        LogCapture log;
        LogUtil::enabled = true;
        LogUtil::level = 4;
        db = awaitTask(readOnly ? openReadOnly(path) : WriterDB::openFile(path));
        QCOMPARE(db.isReadOnly(), readOnly);
        // A writable open logs one repair line naming the table and column. A read-only open logs
        // instead that the table's NULLs are read as defaults, and must not claim a repair.
        QCOMPARE(log.count(QStringLiteral("空值按默认值补全")), readOnly ? 0 : 1);
        QCOMPARE(log.count(QStringLiteral("%1.%2 ").arg(table, columnName)), readOnly ? 0 : 1);
        QCOMPARE(log.count(QStringLiteral("空值读作默认值: ") + table), readOnly ? 1 : 0);
        LogUtil::enabled = false;

        // These reads filter on the columns that may have been NULL, so a value left unhandled
        // shows up as a missing row.
        const auto shelf = awaitTask(TBBook(db).findBookList(
            BookListFilter{.groupId = QString(), .isDeleted = false, .isExpunged = false}));
        QCOMPARE(shelf.size(), 1);
        QCOMPARE(awaitTask(TBGroup(db).findGroupList(GroupListFilter{.isExpunged = false})).size(), 1);
        const BookPtr book = awaitTask(TBBook(db).findBook(
            QStringLiteral("b"), true,
            BookFindOptions{.containsContent = true, .isDeleted = false, .isExpunged = false}));
        QVERIFY(book);
        // One chapter directly under the book (c), one volume, and one chapter inside it (d).
        QCOMPARE(book->chapterList.size(), 1);
        QCOMPARE(book->volumeList.size(), 1);
        QCOMPARE(book->volumeList.first()->chapterList.size(), 1);
        // One hit in each of the two chapters, so the search reaches chapters in volumes as well.
        QCOMPARE(BookFullSearchLogic::searchBook(*book, QStringLiteral("正文")).size(), 2);
        const auto toPush =
            awaitTask(TBChapter(db).findChapterList(ChapterListFilter{.isConflict = false, .isDirty = true}));
        QCOMPARE(toPush.size(), 2);
        // A failing statement closes the file, so an open database here means that none of the
        // reads failed.
        QVERIFY(db.isOpen());

        if (readOnly) {
            // Untouched, and every write fails with the file's reason, the repaired table's too.
            QCOMPARE(column(query(db, nulls), "n"), nullRows);
            // The first write sets the column to itself and must fail although it would alter no
            // value. The third goes to book whichever table the row is about, so tables without a
            // NULL are covered too.
            for (const QString& write : {QStringLiteral("UPDATE %1 SET %2 = %2").arg(table, columnName),
                                         QStringLiteral("DELETE FROM %1").arg(table),
                                         QStringLiteral("UPDATE book SET name = '新'")}) {
                // The failed write before this one closed the database, so each write needs a
                // fresh open.
                db = awaitTask(openReadOnly(path));
                try {
                    awaitTask(TBBase(db).rawUpdate(write));
                    // Reached only if the write went through; without it a write that succeeds
                    // would pass unnoticed.
                    QFAIL(qPrintable(write + QStringLiteral(" succeeded")));
                } catch (const SqlError& e) {
                    QVERIFY2(e.message().contains(QLatin1String("attempt to write a readonly database")),
                             qPrintable(e.message()));
                }
            }
            // What follows concerns a repair that was stored, which a read-only open does not do.
            return;
        }

        // Repaired once: the next open finds nothing to do.
        awaitTask(db.close());
        log.clear();
        LogUtil::enabled = true;
        awaitTask(awaitTask(WriterDB::openFile(path)).close());
        QCOMPARE(log.count(QStringLiteral("空值按默认值补全")), 0);
        LogUtil::enabled = false;
    }

    void upgrade_data() {
        QTest::addColumn<int>("version");
        QTest::addColumn<bool>("strayKept");
        // From version 1 all indexes are dropped and made anew, so the two foreign ones disappear.
        // From version 2 only the volume table is rebuilt, and the foreign ones, which are on
        // book, stay.
        QTest::newRow("v1 rebuilds every index") << 1 << false;
        QTest::newRow("v2 only rebuilds the volume table") << 2 << true;
    }

    void upgrade() {
        QFETCH(int, version);
        QFETCH(bool, strayKept);
        const QString path = QDir::tempPath() + QString("/old_v%1.db").arg(version);
        writeOldFile(path, version);

        LogCapture log;
        const Database db = awaitTask(WriterDB::openFile(path));
        QCOMPARE(log.count("更新写作数据表"), 1);
        QCOMPARE(log.count("数据库所有索引已更新"), strayKept ? 0 : 1);

        QCOMPARE(column(query(db, "PRAGMA user_version"), "user_version"), QStringList{"3"});
        // The text '12' becomes the number 12, and 'abc', which is no number, becomes 0.
        QCOMPARE(column(query(db, "SELECT typeof(sort) AS t, sort FROM book_volume ORDER BY id"), "sort"),
                 (QStringList{"12", "0"}));
        QCOMPARE(column(query(db, "SELECT typeof(sort) AS t FROM book_volume"), "t"),
                 (QStringList{"integer", "integer"}));
        QCOMPARE(column(query(db, "PRAGMA table_info(book_volume)"), "type").at(3), QString("INTEGER"));
        // The temporary table must not be left behind in the upgraded file.
        QCOMPARE(
            column(query(db, "SELECT COUNT(*) AS n FROM sqlite_master WHERE name='book_volume_temp'"), "n"),
            QStringList{"0"});

        const QStringList names = indexNames(db);
        QCOMPARE(names.contains("idx_stray"), strayKept);
        QCOMPARE(names.contains("idx odd\"name"), strayKept);
        for (const QString& index : allIndexes) {
            // Dropping a table in SQLite drops its indexes, so the volume indexes must be back
            // after either upgrade. The rest are required only from version 1, since the old file
            // has none of them and version 2 does not rebuild them all.
            if (index.startsWith("idx_book_volume") || !strayKept)
                QVERIFY2(names.contains(index), qPrintable(index));
        }
        // All 33 names were found above, so a count of 33 also shows that there is no index
        // besides them.
        if (!strayKept)
            QCOMPARE(names.size(), 33);
        awaitTask(db.close());

        // Opened again at version 3, nothing runs.
        log.clear();
        awaitTask(awaitTask(WriterDB::openFile(path)).close());
        QCOMPARE(log.count("更新写作数据表"), 0);
    }

    // A version 3 file of an older build gains the chapter-order indexes when it opens, and stays
    // a version 3 file.
    void chapterOrderIndexesOnOpen() {
        const QString path = QDir::tempPath() + "/v3_without_order.db";
        // The old file has no index on book_chapter at all, yet already carries version 3, so the
        // version number cannot be what triggers the work.
        writeOldFile(path, 3);
        LogCapture log;
        const Database db = awaitTask(WriterDB::openFile(path));
        QCOMPARE(log.count("创建章节排序索引"), 1);
        QCOMPARE(log.count("更新写作数据表"), 0);
        const QStringList names = indexNames(db);
        QVERIFY(names.contains("idx_book_chapter_bookId_sort_id"));
        QVERIFY(names.contains("idx_book_chapter_volumeId_type_sort_id"));
        QCOMPARE(column(query(db, "PRAGMA user_version"), "user_version"), QStringList{"3"});
        awaitTask(db.close());

        log.clear();
        awaitTask(awaitTask(WriterDB::openFile(path)).close());
        // With the indexes in place the second open has nothing to create.
        QCOMPARE(log.count("创建章节排序索引"), 0);
    }

    void newerFileIsRefused() {
        const QString path = QDir::tempPath() + "/newer.db";
        writeOldFile(path, 4);
        LogCapture log;
        // Version 4 is above the supported 3, so opening throws instead of working on a schema it
        // does not know.
        QVERIFY_THROWS_EXCEPTION(SqlError, awaitTask(WriterDB::openFile(path)));
        QCOMPARE(log.count("newer than the supported 3"), 1);
        // Left as it was.
        QSqlDatabase check = QSqlDatabase::addDatabase("QSQLITE", "check");
        // Read with plain Qt SQL, because WriterDB refuses this file.
        check.setDatabaseName(path);
        QVERIFY(check.open());
        QSqlQuery q(check);
        QVERIFY(q.exec("PRAGMA user_version") && q.next());
        QCOMPARE(q.value(0).toInt(), 4);
        // The query gives up its statement so that the file can close, and check is then replaced
        // by an empty handle, since removeDatabase warns while a handle to the connection remains.
        q.finish();
        check.close();
        check = QSqlDatabase();
        QSqlDatabase::removeDatabase("check");
    }

    void accountSwitchesFiles() {
        LoginScope login({true, 11});
        // A TBBase without a database follows the login state, and its first use creates the file
        // of user 11.
        QVERIFY(awaitTask(TBBase().rawQuery("SELECT 1")).size() == 1);
        QVERIFY(QFile::exists(WriterDB::pathForUser(11)));
        QVERIFY(WriterDB::instance().currentPath().endsWith("/writer_database_11.db"));

        // The held file of user 11 does not stand for user 1, although "11" starts with "1".
        login.set({true, 1});
        const Database one = awaitTask(WriterDB::instance().db());
        QVERIFY(one.path().endsWith("/writer_database_1.db"));
        QVERIFY(QFile::exists(WriterDB::pathForUser(1)));

        // A failing statement closes the file; the next call opens it again by itself.
        LogCapture log;
        QVERIFY_THROWS_EXCEPTION(SqlError, awaitTask(TBBase().rawQuery("SELECT * FROM missing_table")));
        QCOMPARE(log.count("rawQuery 失败: "), 1);
        QVERIFY(!one.isOpen());
        // A handle to the closed file is not revived. Only a call that asks WriterDB for the
        // database again gets an open one, as the next line does.
        QVERIFY_THROWS_EXCEPTION(SqlError, awaitTask(TBBase(one).rawQuery("SELECT 1")));
        QCOMPARE(awaitTask(TBBase().rawQuery("SELECT 7 AS n")).front().at("n").get<int>(), 7);
        QVERIFY(awaitTask(WriterDB::instance().onlineDB()).isOpen());

        // Logged in without a user record is no file at all.
        login.set({true, std::nullopt});
        log.clear();
        QVERIFY_THROWS_EXCEPTION(SqlError, awaitTask(WriterDB::instance().onlineDB()));
        QCOMPARE(log.count("在线数据库初始化异常，用户未登录"), 1);

        // Logged out, db() falls back to the offline file, number 0. That differs from the case
        // above, logged in with no user, which is an error.
        login.set({false, std::nullopt});
        QVERIFY(awaitTask(WriterDB::instance().db()).path().endsWith("/writer_database_0.db"));
    }

    void killedInTheMiddle_data() {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("expectedLine");
        QTest::addColumn<int>("expectedChapters");
        // The line is what the child prints on reaching the point where it is to be killed.
        // Chapters of the open transaction must be gone, and the 3000 committed ones must all be
        // there.
        QTest::newRow("killed inside the transaction") << "endless"
                                                       << "inside" << 0;
        QTest::newRow("killed after the commit") << "commit"
                                                 << "committed" << 3000;
    }

    void killedInTheMiddle() {
        QFETCH(QString, mode);
        QFETCH(QString, expectedLine);
        QFETCH(int, expectedChapters);
        const QString path = QDir::tempPath() + "/killed_" + mode + ".db";
        // A separate process is needed, because the connection has to vanish without being closed
        // or rolled back, and killing the test itself would end the run.
        QProcess child;
        child.start(QCoreApplication::applicationDirPath() + "/db_transaction_child", {path, mode});
        QVERIFY(child.waitForStarted());
        QString line;
        // Waits for one line from the child. If the child exits early the loop ends with the line
        // still empty, and the comparison below fails instead of waiting forever.
        while (line.isEmpty() && child.state() == QProcess::Running) {
            if (child.canReadLine() || child.waitForReadyRead(60000))
                line = QString::fromUtf8(child.readLine()).trimmed();
        }
        QCOMPARE(line, expectedLine);
        // On Unix this sends SIGKILL, which a process cannot catch, so the child gets no chance to
        // tidy up.
        child.kill();
        QVERIFY(child.waitForFinished());

        const Database db = awaitTask(WriterDB::openFile(path));
        QCOMPARE(column(query(db, "PRAGMA integrity_check"), "integrity_check"), QStringList{"ok"});
        QCOMPARE(column(query(db, "SELECT COUNT(*) AS n FROM book_chapter"), "n"),
                 QStringList{QString::number(expectedChapters)});
        // The book must survive in both modes, so losing the unfinished transaction takes nothing
        // else with it.
        QCOMPARE(column(query(db, "SELECT name FROM book"), "name"), QStringList{"kept"});
        awaitTask(db.close());
    }

    void dropOffline() {
        const Database db = awaitTask(WriterDB::instance().offlineDB());
        // The insert puts data in the write-ahead log, so the -wal file exists and its removal can
        // be tested.
        awaitTask(TBBase(db).rawInsert("INSERT INTO book_group(id, name) VALUES(?, ?)", {"g", "x"}));
        const QString path = db.path();
        QVERIFY(QFile::exists(path + "-wal"));

        LogCapture log;
        // Dropping closes the connection even though db still holds a handle, then removes the
        // database along with its -wal and -shm files. One of those left behind would lie beside
        // the new file made under the same name.
        awaitTask(WriterDB::instance().dropOfflineDB());
        QVERIFY(!db.isOpen());
        QVERIFY(!QFile::exists(path) && !QFile::exists(path + "-wal") && !QFile::exists(path + "-shm"));
        QCOMPARE(log.count("删除离线数据库 " + path), 1);

        // Dropping a file that is not there is no error; it only logs the fact.
        awaitTask(WriterDB::instance().dropOfflineDB());
        QCOMPARE(log.count("要删除离线数据库不存在 " + path), 1);

        // The next access makes a new, empty file.
        QVERIFY(awaitTask(TBBase().rawQuery("SELECT * FROM book_group")).empty());
    }

    // The books are the author's alone: the folder is 0700 and every file of a database 0600, for
    // a new file and for one an older version left readable to all (tightened when it is opened).
    void onlyTheUserReadsTheFiles() {
        const QString folder = WriterDB::folderPath();
        QVERIFY(QDir().mkpath(folder));
        const auto mode = [](const QString& path) {
            // Gives the permission bits without the file type, so a regular file of mode 0100600
            // yields 0600. A missing file gives -1, which matches no expected mode, so absence
            // fails the check as well.
            struct stat st {};
            return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 0777) : -1;
        };
        const QString old = WriterDB::pathForUser(21);
        // Empty files are enough to stand for old ones, as SQLite treats a database file of length
        // zero as new. No -shm is prepared; it appears when the database is used.
        for (const QString& path : {old, old + "-wal"}) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        // The modes are set explicitly because those given at creation depend on the umask of
        // whoever runs the test.
        QVERIFY(::chmod(QFile::encodeName(folder).constData(), 0755) == 0);
        for (const QString& path : {old, old + "-wal"})
            QVERIFY(::chmod(QFile::encodeName(path).constData(), 0644) == 0);

        LoginScope login({true, 21});
        // A write, not just an open, so that the -wal and -shm files exist when their modes are
        // read.
        awaitTask(TBBase().rawInsert("INSERT INTO book_group(id, name) VALUES(?, ?)", {"g", "x"}));
        QCOMPARE(mode(folder), 0700);
        for (const QString& path : {old, old + "-wal", old + "-shm"})
            QVERIFY2(mode(path) == 0600,
                     qPrintable(QStringLiteral("%1: %2").arg(path).arg(mode(path), 0, 8)));

        login.set({true, 22});
        const QString fresh = WriterDB::pathForUser(22);
        // Removed first, so that the mode checked is the one given at creation and not one
        // tightened on a file already there.
        QFile::remove(fresh);
        awaitTask(TBBase().rawInsert("INSERT INTO book_group(id, name) VALUES(?, ?)", {"g", "x"}));
        for (const QString& path : {fresh, fresh + "-wal", fresh + "-shm"})
            QVERIFY2(mode(path) == 0600,
                     qPrintable(QStringLiteral("%1: %2").arg(path).arg(mode(path), 0, 8)));
    }
};

// The moc output is included after the class because a Q_OBJECT class defined in a source file
// needs its generated code in the same unit.
QUILL_TEST_MAIN(TestWriterDB)
#include "tst_writer_db.moc"

#include "base/log_util.h"
#include "data/local/db_worker.h"
#include "data/local/row_reader.h"
#include "data/local/sql_error.h"
#include "data/local/tb_base.h"
#include "data/local/tb_chapter.h"
#include "entity/book_entity.h"
#include "support/await_task.h"
#include "support/test_env.h"

#include <optional>

using quill_test::awaitTask;

namespace {

// Every row of `select` read every way, as the records' JSON texts.
struct Routes {
    // rawQuery, then fromJson.
    QStringList viaMap;
    // The row reader on the driver's statement (its first row as the driver copied it).
    QStringList viaRow;
    // The row reader on SQLite's own statement (SqlExecutor::execDirect), every row as stored.
    QStringList viaDirect;
    // The records built side by side, their short texts in shared buffers (appendRecordBlock).
    QStringList viaBlock;
};

template <typename Record>
Routes everyRoute(const QStringList& setup, const QString& select) {
    const Database db = awaitTask(WriterDB::instance().db());
    auto task = DbWorker::run([db, setup, select] {
        SqlExecutor ex(db.connection(), false);
        for (const QString& statement : setup)
            TBBase::rawInsert(ex, statement);
        QStringList viaMap;
        for (const TBBase::Row& row : TBBase::rawQuery(ex, select))
            viaMap << QString::fromStdString(Record::fromJson(row).toJson().json.dump());
        QStringList viaRow;
        queryRecords<Record>(ex, select, {}, [&viaRow](Record&& record) {
            viaRow << QString::fromStdString(record.toJson().json.dump());
        });
        QStringList viaDirect;
        std::optional<RowReader<Record>> reader;
        row_reader::runDirect(ex, select, {}, [&](sqlite3_stmt* statement) {
            if (!reader)
                reader.emplace(row_reader::columnNames(statement));
            viaDirect << QString::fromStdString(reader->read(statement).toJson().json.dump());
            return true;
        });
        QList<std::shared_ptr<Record>> block;
        appendRecordBlock<Record>(ex, select, {}, block);
        QStringList viaBlock;
        for (const auto& record : block)
            viaBlock << QString::fromStdString(record->toJson().json.dump());
        return Routes{viaMap, viaRow, viaDirect, viaBlock};
    });
    return awaitTask(std::move(task));
}

} // namespace

class TestRowReader : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init() {
        LogUtil::enabled = true;
        LogUtil::level = 4;
        for (const char* table : {"book", "book_chapter", "book_volume"})
            awaitTask(TBBase().rawDelete(QString("DELETE FROM ") + table));
    }

    // The row reader gives the record the map route gives, whatever the stored values are: the
    // statements insert literals, so each column keeps the kind SQLite stores for it.
    void sameRecordAsTheMap_data() {
        QTest::addColumn<QString>("record");
        QTest::addColumn<QStringList>("setup");
        QTest::addColumn<QString>("select");

        const QString chapters = "INSERT INTO book_chapter VALUES";
        QTest::newRow("chapter: every column null")
            << "chapter" << QStringList{"INSERT INTO book_chapter(id) VALUES(NULL)"}
            << "SELECT * FROM book_chapter";
        QTest::newRow("chapter: empty texts, zeros")
            << "chapter" << QStringList{chapters + "('', '', '', '', '', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0)"}
            << "SELECT * FROM book_chapter";
        QTest::newRow("chapter: the integer limits")
            << "chapter"
            << QStringList{chapters + "('c', 'b', 'v', 't', 'x', 9223372036854775807, -9223372036854775808, "
                                      "-1, 1700000000000, 1, 1, 1, 1700000000000, 1700000000001, 0)"}
            << "SELECT * FROM book_chapter";
        QTest::newRow("chapter: CJK and emoji")
            << "chapter"
            << QStringList{chapters + "('章-1', '书', '卷', '第一章 🐉𠀀 龍', '正文😀\n第二行', 5, 0, 1, 0, 0, "
                                      "1, 0, 1, 2, 0)"}
            << "SELECT * FROM book_chapter";
        QTest::newRow("chapter: numbers as text, reals, out of range")
            << "chapter"
            << QStringList{chapters +
                           "('n', 12, 3.5, -0.0, 'c', ' 42 ', '1e3', '12.7', 1e300, 'NaN', '0x10', "
                           "'12abc', -7.9, '-9223372036854775809', 'Infinity')"}
            << "SELECT * FROM book_chapter";
        QTest::newRow("chapter: blobs")
            << "chapter"
            << QStringList{chapters + "(x'41', x'e4b9a6', x'', x'ff00fe', x'e6ada3e69687', x'3432', x'2031', "
                                      "x'', 0, 0, 0, 0, 0, 0, 0)"}
            << "SELECT * FROM book_chapter";
        // Texts no program of ours writes (another tool's file) read as the driver converts them.
        QTest::newRow("chapter: malformed UTF-8, rows sharing it")
            << "chapter"
            << QStringList{chapters +
                               "(CAST(x'ff41' AS TEXT), CAST(x'eda080' AS TEXT), CAST(x'c080' AS TEXT), "
                               "CAST(x'e4b9' AS TEXT), CAST(x'f4908080' AS TEXT), 1, 0, 1, 0, 0, 0, 0, "
                               "0, 0, 0)",
                           chapters + "('b', CAST(x'eda080' AS TEXT), CAST(x'c080' AS TEXT), '卷', "
                                      "CAST(x'80' AS TEXT), 2, 0, 2, 0, 0, 0, 0, 0, 0, 0)",
                           chapters + "('c', CAST(x'eda080' AS TEXT), 'v', CAST(x'c080' AS TEXT), '', 3, 0, "
                                      "3, 0, 0, 0, 0, 0, 0, 0)"}
            << "SELECT * FROM book_chapter ORDER BY sort";
        QTest::newRow("chapter: without its text, several rows of one volume")
            << "chapter"
            << QStringList{chapters + "('a', 'b', 'v', '一', '甲', 1, 0, 1, 0, 0, 1, 0, 1, 1, 0)",
                           chapters + "('b', 'b', 'v', '', '乙', 2, 0, 2, 0, 0, 1, 0, 1, 1, 0)",
                           chapters + "('c', 'b', 'v', NULL, '丙', 3, 0, 3, 0, 0, 1, 0, 1, 1, 0)",
                           chapters + "('d', 'b', 'v', '一', '丁', 4, 0, 4, 0, 0, 1, 0, 1, 1, 0)"}
            << "SELECT " + TBChapter::contentlessColumns + " FROM book_chapter ORDER BY sort";
        // More rows than a part of the block holds, texts past a shared buffer's end, texts too
        // long to share, a byte order mark kept or dropped as the single-row reads do.
        QTest::newRow("chapter: many rows, short and long texts")
            << "chapter"
            << QStringList{"WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n WHERE x < 300) "
                           "INSERT INTO book_chapter(id, bookId, volumeId, title, wordCount, sort) "
                           "SELECT 'c' || x, 'b', 'v' || (x / 100), "
                           "CASE x % 4 WHEN 0 THEN '第' || x || '章 ' || substr(hex(randomblob(8)), 1, x % "
                           "13) "
                           "WHEN 1 THEN printf('%.*c', 40 + x, '龍') WHEN 2 THEN CAST(x'efbbbf41' AS TEXT) "
                           "ELSE printf('%.*c', 250 + x % 10, 'a') END, x, x FROM n"}
            << "SELECT " + TBChapter::contentlessColumns + " FROM book_chapter ORDER BY sort";
        QTest::newRow("chapter: computed columns, a name given twice, another case")
            << "chapter" << QStringList{}
            << "SELECT 5 AS id, 2.5 AS title, 'x' AS wordCount, 7 AS type, 8 AS type, 'upper' AS BOOKID, "
               "'' AS volumeId, 1 AS userId, 'extra' AS other";
        QTest::newRow("volume: usn and expunged are texts here")
            << "volume"
            << QStringList{"INSERT INTO book_volume VALUES('v', 'b', '卷一', 1, 17, 1, 0, 1, 2, 0)",
                           "INSERT INTO book_volume VALUES('w', NULL, NULL, NULL, 'abc', NULL, '', NULL, "
                           "NULL, "
                           "NULL)"}
            << "SELECT * FROM book_volume ORDER BY id";
        QTest::newRow("book: with the computed figures")
            << "book"
            << QStringList{"INSERT INTO book VALUES('b', '', NULL, 'cover.png', '书名', '作者', '简介', "
                           "'甲;乙', "
                           "3, 0, 1, 0, 1, 2, 0)",
                           "INSERT INTO book(id) VALUES('empty')"}
            << "SELECT *, 2 AS volumeCount, 3000 AS chapterCount, NULL AS outlineCount, 6000000 AS "
               "chapterWordCount, '7' AS outlineWordCount FROM book ORDER BY id";
    }

    void sameRecordAsTheMap() {
        QFETCH(QString, record);
        QFETCH(QStringList, setup);
        QFETCH(QString, select);
        const auto [viaMap, viaRow, viaDirect, viaBlock] =
            record == "chapter"  ? everyRoute<ChapterEntity>(setup, select)
            : record == "volume" ? everyRoute<VolumeEntity>(setup, select)
                                 : everyRoute<BookEntity>(setup, select);
        QVERIFY(!viaMap.isEmpty());
        QCOMPARE(viaRow, viaMap);
        QCOMPARE(viaDirect, viaMap);
        QCOMPARE(viaBlock, viaMap);
    }

    // Records read side by side, with texts in shared buffers, behave as records of their own: a
    // change to one text touches no other, a record kept after its list is dropped keeps its
    // texts, and every text ends in '\0' as QString keeps it.
    void blockRecordsStandAlone() {
        const Database db = awaitTask(WriterDB::instance().db());
        auto task = DbWorker::run([db] {
            SqlExecutor ex(db.connection(), false);
            TBBase::rawInsert(ex,
                              "WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n WHERE x < 40) "
                              "INSERT INTO book_chapter(id, bookId, volumeId, title, sort) "
                              "SELECT 'c' || x, 'b', 'v', '第' || x || '章', x FROM n");
            QList<ChapterPtr> list;
            appendRecordBlock<ChapterEntity>(
                ex, "SELECT " + TBChapter::contentlessColumns + " FROM book_chapter ORDER BY sort", {}, list);
            return list;
        });
        QList<ChapterPtr> list = awaitTask(std::move(task));
        QCOMPARE(list.size(), 40);
        for (const ChapterPtr& chapter : std::as_const(list)) {
            for (const QString* text : std::initializer_list<const QString*>{
                     &chapter->id, &chapter->bookId, &chapter->volumeId, &chapter->title})
                QCOMPARE(text->utf16()[text->size()], u'\0');
        }

        list[1]->title.append("续");
        list[2]->title.prepend("新");
        list[3]->id.data()[0] = u'x';
        list[4]->bookId.resize(3, u'!');
        QCOMPARE(list[0]->title.value(), QString("第1章"));
        QCOMPARE(list[1]->title.value(), QString("第2章续"));
        QCOMPARE(list[2]->title.value(), QString("新第3章"));
        QCOMPARE(list[3]->id.value(), QString("x4"));
        QCOMPARE(list[3]->title.value(), QString("第4章"));
        QCOMPARE(list[4]->bookId.value(), QString("b!!"));
        QCOMPARE(list[5]->bookId.value(), QString("b"));
        QCOMPARE(list[5]->id.value(), QString("c6"));

        // The last holder of a text grows it where it lies; nothing else reads that room.
        ChapterPtr kept = list[20];
        QString title = kept->title;
        list.clear();
        kept.reset();
        title += QString(500, u'字');
        QCOMPARE(title, QString("第21章") + QString(500, u'字'));
    }

    // Texts bound from the program (a lone surrogate, a noncharacter, an embedded NUL) read back
    // the same every way, and a stored chapter reads back as it was written.
    void boundTexts() {
        ChapterEntity chapter = ChapterEntity::newChapter(QString("a") + QChar(0) + "b" + QChar(0xFDD0), "c",
                                                          1, QString("题") + QChar(0xD800) + "x", 0);
        chapter.bookId = QString("b");
        QVERIFY(awaitTask(TBChapter().createChapter(chapter)) > 0);
        const auto [viaMap, viaRow, viaDirect, viaBlock] =
            everyRoute<ChapterEntity>({}, "SELECT * FROM book_chapter");
        QCOMPARE(viaRow, viaMap);
        QCOMPARE(viaDirect, viaMap);
        QCOMPARE(viaBlock, viaMap);

        ChapterEntity plain = ChapterEntity::newChapter("正文", "p", 2, "第二章 🐉", 0);
        plain.bookId = QString("b");
        plain.volumeId = "v";
        plain.wordCount = 2;
        awaitTask(TBChapter().createChapter(plain));
        const ChapterPtr stored = awaitTask(TBChapter().findChapter("p"));
        QVERIFY(stored);
        QVERIFY(stored->isEqualTo(plain));
    }

    // A column read by index as an integer is the one intValue reads from the map route's row,
    // whatever SQLite stores in it, on the first row (which the driver has copied) and later ones.
    void sameIntegersAsTheMap() {
        const Database db = awaitTask(WriterDB::instance().db());
        auto task = DbWorker::run([db] {
            SqlExecutor ex(db.connection(), false);
            const QString select =
                "SELECT 7 AS a, NULL AS b, 3.99 AS c, ' 42 ' AS d, '12abc' AS e, -7.9 AS f, x'3432' AS g, "
                "'9223372036854775807' AS h, 2.5e3 AS i "
                "UNION ALL SELECT -1, 2, '', 'x', NULL, 0.5, x'', 9223372036854775807, '-3'";
            QList<QList<qint64>> viaMap;
            for (const TBBase::Row& row : TBBase::rawQuery(ex, select)) {
                QList<qint64> values;
                for (const char* key : {"a", "b", "c", "d", "e", "f", "g", "h", "i"})
                    values << TBBase::intValue(row, key);
                viaMap << values;
            }
            QList<QList<qint64>> viaRow;
            row_reader::queryRows(ex, select, {}, [&viaRow](const row_reader::RowView& row) {
                QList<qint64> values;
                for (int column = 0; column < 9; ++column)
                    values << row.integer(column);
                viaRow << values;
            });
            return std::pair{viaMap, viaRow};
        });
        const auto [viaMap, viaRow] = awaitTask(std::move(task));
        QCOMPARE(viaMap.size(), 2);
        QCOMPARE(viaRow, viaMap);
    }

    // A statement that fails on a later row fails the read with the text a failure on its first
    // row has (SQLite's message and code, then the statement), instead of ending it early.
    void failureAfterTheFirstRow() {
        const auto failureAt = [](int row) {
            const Database db = awaitTask(WriterDB::instance().db());
            auto task = DbWorker::run([db, row] {
                // Inside a transaction's executor, so that the failure rule leaves the file open.
                SqlExecutor ex(db.connection(), true);
                const QString select =
                    QString("WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n WHERE x < 3) "
                            "SELECT 'c' || x AS id, CASE WHEN x = %1 THEN abs(-9223372036854775807 - 1) "
                            "ELSE x END AS wordCount FROM n")
                        .arg(row);
                QStringList ids;
                try {
                    queryRecords<ChapterEntity>(ex, select, {},
                                                [&ids](ChapterEntity&& chapter) { ids << chapter.id; });
                } catch (const SqlError& e) {
                    return std::pair{ids, QString(e.message()).replace(select.simplified(), "<sql>")};
                }
                return std::pair{ids, QString("no failure")};
            });
            return awaitTask(std::move(task));
        };
        const auto [idsFirst, first] = failureAt(1);
        const auto [idsLater, later] = failureAt(2);
        QVERIFY2(first.contains("integer overflow") && first.endsWith(", sql: <sql>"), qPrintable(first));
        QCOMPARE(later, first);
        QCOMPARE(idsFirst, QStringList());
        QCOMPARE(idsLater, QStringList{"c1"});
        QVERIFY(awaitTask(WriterDB::instance().db()).isOpen());
    }
};

QUILL_TEST_MAIN(TestRowReader)
#include "tst_row_reader.moc"

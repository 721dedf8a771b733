/*
 * Checks how the name table is filled from a CSV asset: the parsing, the row count that decides
 * whether to load, and the contents of the shipped file. A case points RandomNameUtil::assetPath
 * at an asset, runs initData() and reads the table back through DBRandomName. The path and the
 * table are shared by the cases, so init() resets both. Captured log lines tell a real load from a
 * run that left the table alone.
 */
#include "base/log_util.h"
#include "services/names/db_random_name.h"
#include "services/names/name_db.h"
#include "services/names/random_name_util.h"
#include "support/await_task.h"
#include "support/log_capture.h"
#include "support/test_env.h"

#include <QDir>
#include <QFile>
#include <QSet>

using quill_test::awaitTask;

namespace {
// Fills the table with `rows` placeholder rows in one transaction.
void fillTable(qint64 rows) {
    // A single transaction keeps the large cases quick: separate ones would mean up to 30001
    // commits.
    awaitTask(NameDB::transaction([rows](SqlExecutor& txn) {
        RandomNameEntity record;
        // No query in these tests asks for type "0", so a placeholder row that survived could not
        // pass for an asset row.
        record.type = QStringLiteral("0");
        record.location = record.category = record.condition = QString();
        for (qint64 i = 0; i < rows; ++i) {
            record.content = QString::number(i);
            DBRandomName::createRandom(record, txn);
        }
    }));
}

// Writes the bytes unchanged, since the file is not opened in text mode, and replaces a file of
// the same name. The QFile destructor closes the file on return, so the data is flushed before the
// loader opens the path. A failed write ends the process, because the tests that follow would read
// the wrong asset.
QString writeCsv(const QString& name, const QByteArray& bytes) {
    const QString path = QDir(quill_test::sandboxRoot()).filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
    return path;
}

// Builds a header and the given number of valid lines with only type and content filled. The first
// line is "7,,,,0号丹", which still has five fields.
QString smallAsset(int rows) {
    QByteArray csv = "type,location,category,condition,content\n";
    for (int i = 0; i < rows; ++i)
        csv += "7,,,," + QByteArray::number(i) + "号丹\n";
    return writeCsv(QStringLiteral("small_%1.csv").arg(rows), csv);
}
} // namespace

class TestRandomNameUtil : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init() {
        LogUtil::enabled = true;
        LogUtil::level = 4;
        // Without this, shippedAsset() could load the small or missing file that an earlier case
        // had set.
        RandomNameUtil::assetPath = QStringLiteral(":/assets/other/random_name.csv");
        awaitTask(DBRandomName::clearAllData());
    }

    void parseCsv_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("expected"); // one "type|location|category|condition|content" each

        QTest::newRow("header dropped") << "type,location,category,condition,content\n1,1,1,,赵\n"
                                        << QStringList{"1|1|1||赵"};
        // The header is dropped by position and not recognised by its text, so an asset without a
        // header would lose its first record, here 赵.
        QTest::newRow("first line dropped whatever it holds")
            << "1,1,1,,赵\n1,1,1,,钱" << QStringList{"1|1|1||钱"};
        QTest::newRow("CRLF") << "h\r\n1,2,1,1,伟\r\n1,2,1,2,芳\r\n"
                              << QStringList{"1|2|1|1|伟", "1|2|1|2|芳"};
        // Trimming works on each field and removes tabs as well as runs of spaces.
        QTest::newRow("spaces trimmed") << "h\n 1 , 2,1 ,\t1\t,  志远  \n" << QStringList{"1|2|1|1|志远"};
        // A line needs exactly five fields. The valid line after the two wrong ones is still read,
        // so a malformed line costs only itself. Empty fields count: "11,,,,青石山" has five.
        QTest::newRow("four and six fields skipped") << "h\n1,2,1,伟\n1,2,1,1,伟,x\n11,,,,青石山\n"
                                                     << QStringList{"11||||青石山"};
        QTest::newRow("blank and trailing lines") << "h\n\n7,,,,回春丹\n\n" << QStringList{"7||||回春丹"};
        QTest::newRow("lone CR stays in the line") << "h\n5,1,,,天\r蚕\n" << QStringList{"5|1|||天\r蚕"};
        QTest::newRow("empty text") << "" << QStringList{};
        QTest::newRow("header only") << "type,location,category,condition,content" << QStringList{};
    }

    void parseCsv() {
        QFETCH(QString, text);
        QFETCH(QStringList, expected);
        QStringList got;
        // Joining keeps empty fields, so the bars show which column was empty: a surname without a
        // condition becomes "1|1|1||赵".
        for (const auto& r : RandomNameUtil::parseCsv(text))
            got << QStringList{r.type, r.location, r.category, r.condition, r.content}.join(QLatin1Char('|'));
        QCOMPARE(got, expected);
    }

    // The table counts as filled above 30000 rows; at 30000 it is cleared and filled again.
    void threshold_data() {
        QTest::addColumn<qint64>("rowsBefore");
        QTest::addColumn<qint64>("rowsAfter");
        QTest::newRow("empty") << qint64(0) << qint64(450);
        // 450 is the size of the asset that threshold() writes. Loading it without clearing first
        // would leave 30450 rows, so the exact number proves both steps.
        QTest::newRow("exactly 30000") << qint64(30000) << qint64(450);
        QTest::newRow("30001") << qint64(30001) << qint64(30001);
    }

    void threshold() {
        QFETCH(qint64, rowsBefore);
        QFETCH(qint64, rowsAfter);
        fillTable(rowsBefore);
        RandomNameUtil::assetPath = smallAsset(450);

        LogCapture log;
        awaitTask(RandomNameUtil::initData());
        QCOMPARE(awaitTask(DBRandomName::getTotalRow()), rowsAfter);
        // The expected count also tells which path was taken. 450 means a load, which must log its
        // steps once each; otherwise the table was left alone and no total may be logged.
        if (rowsAfter == 450) {
            const auto pills = awaitTask(DBRandomName::findRandomNameList("7"));
            QCOMPARE(pills.size(), 450);
            // The logged total is the count from before the clearing, so the second data row
            // expects totalRow=30000.
            QCOMPARE(log.count(QStringLiteral("totalRow=%1").arg(rowsBefore)), 1);
            QCOMPARE(log.count(QStringLiteral("随机名字原始数据条数: 450")), 1);
            QCOMPARE(log.count(QStringLiteral("插入原始数据完成，耗时:")), 1);
        } else {
            QCOMPARE(log.count(QStringLiteral("totalRow=")), 0);
        }
    }

    // A missing asset ends the load with an error; the table was already cleared, so the next
    // start tries again.
    void unreadableAsset() {
        // The ten rows give the clearing something to remove. On an empty table, the zero count at
        // the end would prove nothing.
        fillTable(10);
        RandomNameUtil::assetPath = QDir(quill_test::sandboxRoot()).filePath(QStringLiteral("missing.csv"));
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, awaitTask(RandomNameUtil::initData()));
        QCOMPARE(awaitTask(DBRandomName::getTotalRow()), qint64(0));
    }

    // The shipped asset fills the table past the threshold, and every code the name generator asks
    // for has rows.
    void shippedAsset() {
        awaitTask(RandomNameUtil::initData());
        const qint64 total = awaitTask(DBRandomName::getTotalRow());
        // The comparison is strict because a total equal to the threshold would still be cleared
        // and loaded again at each start.
        QVERIFY2(total > RandomNameUtil::filledRowCount, qPrintable(QString::number(total)));

        // A null pointer means that the filter is left out; opt() below turns it into an empty
        // optional for the query.
        struct Code {
            const char* type;
            const char* location;
            const char* category;
            const char* condition;
        };
        const Code codes[] = {
            {"1", "1", "1", nullptr},
            {"1", "1", "2", nullptr},
            {"1", "1", "3", nullptr},
            {"1", "2", "1", "1"},
            {"1", "2", "1", "2"},
            {"1", "2", "2", "1"},
            {"1", "2", "2", "2"},
            {"1", "2", "3", "1"},
            {"1", "2", "3", "2"},
            {"11", nullptr, nullptr, nullptr},
            {"12", nullptr, nullptr, nullptr},
            {"10", "1", nullptr, nullptr},
            {"10", "2", nullptr, nullptr},
            {"2", nullptr, nullptr, nullptr},
            {"3", nullptr, nullptr, nullptr},
            {"4", nullptr, nullptr, nullptr},
            {"5", "1", nullptr, nullptr},
            {"5", "2", nullptr, nullptr},
            {"6", "1", nullptr, nullptr},
            {"6", "2", nullptr, nullptr},
            {"7", nullptr, nullptr, nullptr},
            {"8", nullptr, nullptr, nullptr},
            {"9", nullptr, nullptr, nullptr},
        };
        const auto opt = [](const char* c) { return c ? std::optional<QString>(c) : std::nullopt; };
        for (const Code& c : codes) {
            const auto rows = awaitTask(DBRandomName::findRandomNameList(
                c.type, opt(c.location), opt(c.category), opt(c.condition), 21));
            // The query asks for at most 21 rows, so getting exactly 21 means that the code has at
            // least that many. On failure only the type is printed, so entries that share a type
            // look alike in the output.
            QVERIFY2(rows.size() == 21, c.type);
            for (const auto& r : rows)
                QVERIFY(!r.content.isEmpty());
        }

        // Chinese surnames come in both lengths the generator filters by.
        QSet<qsizetype> lengths;
        // size() counts UTF-16 units, which is one for each common Chinese character. The exact
        // set {1, 2} therefore also rules out empty and longer surnames in this group.
        for (const auto& r : awaitTask(DBRandomName::findRandomNameList("1", QString("1"), QString("1"))))
            lengths.insert(r.content.size());
        QCOMPARE(lengths, (QSet<qsizetype>{1, 2}));

        // A second start only counts.
        LogCapture log;
        // The capture above began after the first load, so a total logged by that load does not
        // count here. An unchanged row count alone would not be enough, since clearing and
        // reloading the same asset gives the same total.
        awaitTask(RandomNameUtil::initData());
        QCOMPARE(awaitTask(DBRandomName::getTotalRow()), total);
        QCOMPARE(log.count(QStringLiteral("totalRow=")), 0);
    }
};

QUILL_TEST_MAIN(TestRandomNameUtil)
#include "tst_random_name_util.moc"

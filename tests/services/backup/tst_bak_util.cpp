/*
 * Runs BakUtil's backup against a sandboxed database, settings store and folder, then inspects the
 * folders, file modes, texts and stored time it leaves behind. The add helpers fill the tables, a
 * ManualClock fixes the time that names the run's folder, and awaitTask drives the asynchronous
 * calls to their end before the checks. The tests share the tables, the settings keys and the
 * backup folder, so init() resets these before each test and each data row. The file mode checks
 * rely on POSIX stat and chmod.
 */
#include "base/clock.h"
#include "base/file_util.h"
#include "base/log_util.h"
#include "data/local/tb_book.h"
#include "data/local/tb_chapter.h"
#include "data/local/tb_volume.h"
#include "services/backup/bak_util.h"
#include "services/book_io/book_ie_util.h"
#include "settings/hive_util.h"
#include "support/await_task.h"
#include "support/log_capture.h"
#include "support/test_env.h"

#include <QDir>
#include <QFile>

#include <sys/stat.h>

using quill_test::awaitTask;

namespace {

const QDateTime start(QDate(2026, 3, 10), QTime(12, 0));
// Must stay in step with start: the run names its folder after the clock, with hyphens where the
// stored time has colons, so 12:00:00 becomes 12-00-00.
const QString runFolder = QStringLiteral("2026-03-10 12-00-00");

void addBook(const QString& id, const QString& name, qint64 deletedAt = 0, qint64 sort = 0) {
    BookEntity b;
    b.id = id;
    b.name = name;
    b.sort = sort;
    b.deletedAt = deletedAt;
    awaitTask(TBBook().createBook(b, {.isSyncData = true}));
}

void addVolume(const QString& id, const QString& bookId, qint64 deletedAt = 0) {
    VolumeEntity v;
    v.id = id;
    v.bookId = bookId;
    v.title = "卷标题" + id;
    v.deletedAt = deletedAt;
    awaitTask(TBVolume().createVolume(v, {.isSyncData = true}));
}

// The id is part of title and content, so a test can tell from the exported text which chapters
// got in. An empty volumeId makes the chapter a loose one.
void addChapter(const QString& id, const QString& bookId, const QString& volumeId, qint64 deletedAt = 0) {
    ChapterEntity c;
    c.id = id;
    c.bookId = bookId;
    c.volumeId = volumeId;
    c.title = "章标题" + id;
    c.content = "正文内容" + id;
    c.deletedAt = deletedAt;
    awaitTask(TBChapter().createChapter(c, {.isSyncData = true}));
}

QString bakRoot() {
    return QDir(quill_test::sandboxRoot()).filePath(QStringLiteral("bak"));
}

QStringList entries(const QString& folder) {
    return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
}

// Gives the permission bits, or -1 if stat fails, so a comparison with 0700 also fails when the
// path does not exist.
int mode(const QString& path) {
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 0777) : -1;
}

QString readUtf8(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("<unreadable>");
    const QByteArray bytes = file.readAll();
    // Looked for in the raw bytes, because decoding can drop the mark and hide it from the
    // comparison.
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return QStringLiteral("<BOM>");
    return QString::fromUtf8(bytes);
}

} // namespace

class TestBakUtil : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() {
        QCOMPARE(HiveUtil::initAt(QDir(quill_test::sandboxRoot()).filePath("hive")),
                 HiveBox::OpenStatus::opened);
    }

    // Qt Test calls this before each data row too, so the rows of autoRule start with no book and
    // no earlier backup time.
    void init() {
        LogUtil::enabled = true;
        LogUtil::level = 4;
        for (const char* table : {"book", "book_volume", "book_chapter"})
            awaitTask(TBBase().rawDelete(QStringLiteral("DELETE FROM ") + table));
        for (const QString& key :
             {BakUtil::allBookAutoBakKey, BakUtil::isInnerFormatKey, BakUtil::lastBakTimeKey})
            HiveUtil::remove(key);
        // The folder is left absent, so tests can check whether a run creates it.
        QDir(bakRoot()).removeRecursively();
        BakUtil::modifyBakDirectory(bakRoot());
    }

    void settings() {
        QVERIFY(!BakUtil::isAutoBak());
        BakUtil::switchAutoBak();
        QVERIFY(BakUtil::isAutoBak());
        BakUtil::switchAutoBak();
        QVERIFY(!BakUtil::isAutoBak());
        QVERIFY(!BakUtil::isInnerFormat());
        BakUtil::modifyBakFormat(true);
        QVERIFY(BakUtil::isInnerFormat());
        QCOMPARE(BakUtil::lastBakTime(), QString());
    }

    void autoRule_data() {
        QTest::addColumn<bool>("isAuto");
        QTest::addColumn<QString>("last"); // "-" for no key
        QTest::addColumn<bool>("written");
        QTest::addColumn<int>("errorLines");
        // Midnight counts as today, while 23:59:59 yesterday does not, though it is just about
        // twelve hours before the clock's noon: the rule compares dates, not elapsed time.
        QTest::newRow("auto, earlier today") << true << "2026-03-10 00:00:00" << false << 0;
        QTest::newRow("manual, earlier today") << false << "2026-03-10 08:00:00" << true << 0;
        QTest::newRow("auto, yesterday") << true << "2026-03-09 23:59:59" << true << 0;
        QTest::newRow("auto, never") << true << "-" << true << 0;
        // An unreadable time does not block an automatic run; it logs one error and the backup
        // goes ahead. A manual run with the same value logs no such line.
        QTest::newRow("auto, garbage") << true << "garbage" << true << 1;
        QTest::newRow("manual, garbage") << false << "garbage" << true << 0;
    }

    void autoRule() {
        QFETCH(bool, isAuto);
        QFETCH(QString, last);
        QFETCH(bool, written);
        QFETCH(int, errorLines);
        ManualClock clock(start);
        addBook("b", "书");
        if (last != QLatin1String("-"))
            HiveUtil::setString(BakUtil::lastBakTimeKey, last);

        LogCapture log;
        awaitTask(BakUtil::doOnceBak(isAuto));
        const QString folder = QDir(bakRoot()).filePath(runFolder);
        if (written) {
            QCOMPARE(entries(folder), QStringList{"书-通用格式.txt"});
            QCOMPARE(BakUtil::lastBakTime(), QString("2026-03-10 12:00:00"));
        } else {
            // A skipped run leaves no folder and does not touch the stored time; one log line
            // names that time.
            QVERIFY(!QFileInfo::exists(folder));
            QCOMPARE(BakUtil::lastBakTime(), last);
            QCOMPARE(log.count("今日已自动备份，无需重复备份: " + last), 1);
        }
        QCOMPARE(log.count("备份日期解析失败:"), errorLines);
    }

    // Without a book outside the trash nothing is written, not even the folders.
    void noLiveBook() {
        ManualClock clock(start);
        addBook("t", "回收站里的书", start.toMSecsSinceEpoch() - 1000);
        awaitTask(BakUtil::doOnceBak(false));
        QVERIFY(!QFileInfo::exists(bakRoot()));
        QCOMPARE(BakUtil::lastBakTime(), QString());
    }

    // Each live book's file holds exactly the exporter's text of the book without its trashed
    // parts; the format setting picks both the name and the form.
    void contentAndFormat() {
        ManualClock clock(start);
        const qint64 gone = start.toMSecsSinceEpoch() - 1000;
        // Live are v1, c1 and the loose c4; c2, v2 and c3 are trashed. c5 is itself live but
        // belongs to a trashed book, so it must not reach a file either.
        addBook("b", "长篇", 0, 1);
        addVolume("v1", "b");
        addChapter("c1", "b", "v1");
        addChapter("c2", "b", "v1", gone);
        addVolume("v2", "b", gone);
        addChapter("c3", "b", "v2", gone);
        addChapter("c4", "b", "");
        addBook("t", "弃稿", gone, 2);
        addChapter("c5", "t", "");

        BakUtil::modifyBakFormat(true);
        awaitTask(BakUtil::doOnceBak(false));
        const QString first = QDir(bakRoot()).filePath(runFolder);
        QCOMPARE(entries(first), QStringList{"长篇-专用格式.txt"});
        const BookPtr book = awaitTask(
            TBBook().findBook("b", true, {.containsContent = true, .isDeleted = false, .isExpunged = false}));
        const QString marked = readUtf8(QDir(first).filePath("长篇-专用格式.txt"));
        QCOMPARE(marked, BookIEUtil::generateExportBookContent(*book, true));
        QVERIFY(marked.contains("正文内容c1") && marked.contains("正文内容c4"));
        // Comparing with the exporter's text would not notice trashed parts that both sides had
        // let in, so their ids and titles are searched for separately.
        for (const char* absent : {"c2", "c3", "卷标题v2", "c5"})
            QVERIFY2(!marked.contains(absent), absent);

        // Folder names go down to the second, so one second more gives this run a folder of its
        // own.
        clock.advance(1000);
        BakUtil::modifyBakFormat(false);
        awaitTask(BakUtil::doOnceBak(false));
        const QString second = QDir(bakRoot()).filePath("2026-03-10 12-00-01");
        QCOMPARE(entries(second), QStringList{"长篇-通用格式.txt"});
        QCOMPARE(readUtf8(QDir(second).filePath("长篇-通用格式.txt")),
                 BookIEUtil::generateExportBookContent(*book, false));
        QCOMPARE(entries(bakRoot()), (QStringList{runFolder, "2026-03-10 12-00-01"}));
    }

    void safeFileStem_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("expected");
        QTest::newRow("plain") << "三体"
                               << "三体";
        QTest::newRow("separators") << "a/b\\c"
                                    << "a_b_c";
        QTest::newRow("refused characters") << "名:字*?\"<>|"
                                            << "名_字______";
        QTest::newRow("control characters") << QString("a\tb\nc") + QChar(0x85) << "a_b_c_";
        QTest::newRow("parent") << ".."
                                << "未命名";
        // Both slashes turn into underscores and the leading dots are dropped. The inner dots may
        // stay, since without a separator they no longer name a parent folder.
        QTest::newRow("climbing") << "../../evil"
                                  << "_.._evil";
        QTest::newRow("dots and blanks") << "  .hidden. . "
                                         << "hidden";
        QTest::newRow("only blanks") << "   "
                                     << "未命名";
        // Windows reserves device names whatever their case and extension, hence the check on the
        // part before the dot; COM10 and CONSOLE are not reserved.
        QTest::newRow("device") << "CON"
                                << "_CON";
        QTest::newRow("device, lower case, extension") << "com1.txt"
                                                       << "_com1.txt";
        QTest::newRow("not a device") << "COM10"
                                      << "COM10";
        QTest::newRow("device inside") << "CONSOLE"
                                       << "CONSOLE";
        // The limit counts UTF-8 bytes: 60 characters of 3 bytes make 180.
        QTest::newRow("long") << QString(100, QChar(0x4e66)) << QString(60, QChar(0x4e66));
        const QString face = QString::fromUtf8("\xF0\x9F\x98\x80"); // 4 bytes, two UTF-16 units
        // 1 + 44 * 4 = 177 bytes fit, while a 45th face would reach 181; it is left out whole, not
        // cut between its two UTF-16 units.
        QTest::newRow("surrogates kept whole")
            << QString("x") + face.repeated(50) << QString("x") + face.repeated(44);
    }

    void safeFileStem() {
        QFETCH(QString, name);
        QFETCH(QString, expected);
        const QString stem = BakUtil::safeFileStem(name);
        QCOMPARE(stem, expected);
        QVERIFY(stem.toUtf8().size() <= BakUtil::maxNameBytes);
    }

    // Hostile and repeated names: every book gets its own file, all inside the run's folder.
    void unsafeAndDuplicateNames() {
        ManualClock clock(start);
        // Names are compared without case: the second "X" gets (2), and "x" finds both X and X(2)
        // taken and gets (3). The last book is really called "X(2)", which is taken by then, so it
        // becomes "X(2)(2)".
        const QStringList names{"a/b", "..", "CON", "X", "X", "x", "../../evil", "X(2)"};
        for (int i = 0; i < names.size(); ++i) {
            const QString id = QStringLiteral("b%1").arg(i);
            // Sort follows the list, as the suffixes expected below depend on which book comes
            // first.
            addBook(id, names[i], 0, i);
            addChapter("c" + id, id, "");
        }
        awaitTask(BakUtil::doOnceBak(false));

        QCOMPARE(entries(bakRoot()), QStringList{runFolder});
        // From the run's folder, "../../evil" would lead to the sandbox root, so that is where an
        // escaped file would show.
        QCOMPARE(entries(quill_test::sandboxRoot()).filter("evil"), QStringList());
        const QString folder = QDir(bakRoot()).filePath(runFolder);
        const QStringList files = entries(folder);
        QCOMPARE(files.size(), names.size());
        QCOMPARE(QSet<QString>(files.begin(), files.end()),
                 (QSet<QString>{"a_b-通用格式.txt", "未命名-通用格式.txt", "_CON-通用格式.txt",
                                "X-通用格式.txt", "X(2)-通用格式.txt", "x(3)-通用格式.txt",
                                "_.._evil-通用格式.txt", "X(2)(2)-通用格式.txt"}));
        // Each book's own text survived.
        QSet<QString> found;
        for (const QString& file : files) {
            const QString text = readUtf8(QDir(folder).filePath(file));
            for (int i = 0; i < names.size(); ++i) {
                // Fewer than ten books keep this search exact; with more, cb1 would also match
                // cb10.
                if (text.contains(QStringLiteral("正文内容cb%1").arg(i)))
                    found.insert(QString::number(i));
            }
        }
        QCOMPARE(found.size(), names.size());
    }

    // The default folder is made with its parents; like every run's folder and file it is the
    // user's alone (books are in it), also when an older version left it readable to all.
    void defaultFolder() {
        BakUtil::modifyBakDirectory(QString());
        const QString expected = FileUtil::getDefaultBakPath();
        QVERIFY(expected.endsWith("/青简写作备份"));
        // A failed check leaves the test early and skips the removal at its end, so the folder may
        // still be there from another run.
        QDir(expected).removeRecursively();
        QCOMPARE(BakUtil::getBakDirectory(), expected);
        QVERIFY(QFileInfo(expected).isDir());
        QCOMPARE(mode(expected), 0700);
        // Loosened on purpose, so that the check after the backup shows the run tightening it to
        // 0700 again.
        QVERIFY(::chmod(QFile::encodeName(expected).constData(), 0755) == 0);

        ManualClock clock(start);
        addBook("b", "书");
        awaitTask(BakUtil::doOnceBak(true));
        const QString run = QDir(expected).filePath(runFolder);
        QCOMPARE(entries(run), QStringList{"书-通用格式.txt"});
        QCOMPARE(mode(expected), 0700);
        QCOMPARE(mode(run), 0700);
        QCOMPARE(mode(QDir(run).filePath("书-通用格式.txt")), 0600);
        QDir(expected).removeRecursively();
    }

    // A folder the user chose keeps the mode its owner gave it; the run's folder inside is private.
    void chosenFolderKeepsItsMode() {
        QVERIFY(QDir().mkpath(bakRoot()));
        QVERIFY(::chmod(QFile::encodeName(bakRoot()).constData(), 0755) == 0);
        ManualClock clock(start);
        addBook("b", "书");
        awaitTask(BakUtil::doOnceBak(false));
        QCOMPARE(mode(bakRoot()), 0755);
        QCOMPARE(mode(QDir(bakRoot()).filePath(runFolder)), 0700);
    }

    // A folder that cannot be made fails the run; the last backup time stays.
    void unwritableFolder() {
        ManualClock clock(start);
        addBook("b", "书");
        HiveUtil::setString(BakUtil::lastBakTimeKey, "2026-03-01 10:00:00");
        // Two levels are absent above the target. Parents are not made for a chosen folder as they
        // are for the default one, so the run throws BakError and leaves nothing behind.
        BakUtil::modifyBakDirectory(QDir(bakRoot()).filePath("missing/parent"));
        QVERIFY_THROWS_EXCEPTION(BakError, awaitTask(BakUtil::doOnceBak(false)));
        QVERIFY(!QFileInfo::exists(bakRoot()));
        QCOMPARE(BakUtil::lastBakTime(), QString("2026-03-01 10:00:00"));

        // A file where the run's folder should go.
        BakUtil::modifyBakDirectory(bakRoot());
        QDir().mkpath(bakRoot());
        // A plain file holds the name of the run's folder, so creating the folder fails although
        // its parent exists.
        QFile blocker(QDir(bakRoot()).filePath(runFolder));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        QVERIFY_THROWS_EXCEPTION(BakError, awaitTask(BakUtil::doOnceBak(false)));
        QCOMPARE(BakUtil::lastBakTime(), QString("2026-03-01 10:00:00"));
    }
};

QUILL_TEST_MAIN(TestBakUtil)
#include "tst_bak_util.moc"

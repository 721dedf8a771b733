/*
 * Runs the file logger against real log files and reads them back to check names, access rights,
 * line form and size limits. init() empties the log folder and sets the switches before a test or
 * data row, and cleanup() takes off the print hook, since LogUtil's settings are shared by the
 * whole process. A test fixes the time with ManualClock where a known day or stamp is needed,
 * writes through saveLog() or the level functions, and compares what fileLines() returns.
 */
#include "base/clock.h"
#include "base/log_util.h"
#include "support/log_capture.h"
#include "support/test_env.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTemporaryFile>

#include <cstdio>

#include <unistd.h>

class TestLogUtil : public QObject {
    Q_OBJECT

    static QString logFile(const QString& day) {
        return LogUtil::getLogsDirectory() + QLatin1Char('/') + day + QStringLiteral(".nlg");
    }
    static QStringList fileLines(const QString& day) {
        QFile f(logFile(day));
        if (!f.open(QIODevice::ReadOnly))
            return {};
        // Lines end in a line feed, so a\nb\n splits into a, b and an empty piece, which is
        // dropped. Just one piece goes: a blank line before it still counts.
        QStringList lines = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'));
        if (!lines.isEmpty() && lines.last().isEmpty())
            lines.removeLast();
        return lines;
    }

private Q_SLOTS:
    void init() {
        QDir(LogUtil::getLogsDirectory()).removeRecursively();
        LogUtil::enabled = true;
        LogUtil::level = 3;
    }
    void cleanup() {
        LogUtil::removePrintHook();
        LogUtil::enabled = false;
        LogUtil::level = 4;
    }

    // The logs live in this user's own folder (0700, files 0600). A name in the shared temporary
    // folder that another user planted (a link, another's folder, the old shared log folder with
    // a link named like today's file) is never written through.
    void logFolderIsTheUsersOwn_data() {
        QTest::addColumn<QString>("planted");
        QTest::newRow("nothing") << "";
        QTest::newRow("old shared folder") << "old";
        QTest::newRow("link as the user's folder") << "link";
        QTest::newRow("file as the user's folder") << "file";
        QTest::newRow("link inside the user's folder") << "inner";
        QTest::newRow("another user's folder") << "foreign";
    }
    void logFolderIsTheUsersOwn() {
        QFETCH(QString, planted);
        QTemporaryDir shared; // stands for /tmp
        QVERIFY(shared.isValid());
        const QByteArray oldTmp = qgetenv("TMPDIR");
        qputenv("TMPDIR", QFile::encodeName(shared.path()));
        // Declared after shared, so TMPDIR is put back before the temporary folder is deleted,
        // also when a failed check leaves the function early.
        const auto restore = qScopeGuard([&] { qputenv("TMPDIR", oldTmp); });
        ManualClock clock(QDateTime(QDate(2024, 3, 6), QTime(10, 0)));
        const QString today = QStringLiteral("2024-03-06.nlg");
        const QString victim = shared.filePath(QStringLiteral("victim"));
        QFile victimFile(victim);
        QVERIFY(victimFile.open(QIODevice::WriteOnly));
        victimFile.write("keep\n");
        victimFile.close();
        // With user id 1000 this is quill-1000. The link, file, inner and foreign rows plant
        // something here, so the name must match the one the logger uses.
        const QString own = shared.filePath(QStringLiteral("quill-%1").arg(::geteuid()));
        const QString attacker = shared.filePath(QStringLiteral("attacker"));
        QDir().mkpath(attacker);
        QVERIFY(QFile::link(victim, attacker + QLatin1Char('/') + today));
        if (planted == QLatin1String("old")) {
            QDir().mkpath(shared.filePath(QStringLiteral("quill_logs")));
            QVERIFY(QFile::link(victim, shared.filePath(QStringLiteral("quill_logs/")) + today));
        } else if (planted == QLatin1String("link")) {
            QVERIFY(QFile::link(attacker, own));
        } else if (planted == QLatin1String("file")) {
            QFile f(own);
            QVERIFY(f.open(QIODevice::WriteOnly));
        } else if (planted == QLatin1String("inner")) {
            QVERIFY(QDir().mkpath(own + QStringLiteral("/quill_logs")));
            QVERIFY(QFile::link(victim, own + QStringLiteral("/quill_logs/") + today));
        } else if (planted == QLatin1String("foreign")) {
            if (::geteuid() != 0)
                QSKIP("only root can give a folder to another user");
            QVERIFY(QDir().mkpath(own + QStringLiteral("/quill_logs")));
            QVERIFY(QFile::link(victim, own + QStringLiteral("/quill_logs/") + today));
            QCOMPARE(
                ::chown(QFile::encodeName(own + QStringLiteral("/quill_logs")).constData(), 65534, 65534), 0);
            QCOMPARE(::chown(QFile::encodeName(own).constData(), 65534, 65534), 0);
            // Others may read, write and enter, so a write here could succeed and would not by
            // itself show that the folder belongs to someone else.
            QVERIFY(QFile::setPermissions(own, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                   QFileDevice::ExeOwner | QFileDevice::ReadOther |
                                                   QFileDevice::WriteOther | QFileDevice::ExeOther));
        }
        LogUtil::saveLog(QStringLiteral("secret book name"));
        QFile check(victim);
        QVERIFY(check.open(QIODevice::ReadOnly));
        QCOMPARE(check.readAll(), QByteArray("keep\n"));

        // Asked for after the write, so that where the usual name is taken the checks look at the
        // folder the logger reports and not at own.
        const QString dir = LogUtil::getLogsDirectory();
        const QFileInfo folder(QFileInfo(dir).path());
        QVERIFY(!folder.isSymLink());
        QVERIFY(folder.isDir());
        QCOMPARE(folder.ownerId(), ::geteuid());
        // Qt's flags use one hex digit per class, so this is 0x0077 and not octal 077. Mode 0750
        // would leave 0x0050 and fail.
        QCOMPARE(int(folder.permissions() & 0x0077), 0); // nothing for group and others
        // Here just today's file name is taken. The entry may be gone or still be the link, and no
        // regular file with the line is expected, so the checks below do not apply.
        if (planted == QLatin1String("inner")) {
            QVERIFY(!QFileInfo::exists(dir + QLatin1Char('/') + today) ||
                    QFileInfo(dir + QLatin1Char('/') + today).isSymLink());
            return;
        }
        const QFileInfo file(dir + QLatin1Char('/') + today);
        QVERIFY(file.isFile() && !file.isSymLink());
        QCOMPARE(int(file.permissions() & 0x0077), 0);
        QCOMPARE(fileLines(QStringLiteral("2024-03-06")), QStringList{QStringLiteral("secret book name")});
    }

    void lineFormat_data() {
        QTest::addColumn<qint64>("micros");
        QTest::addColumn<QString>("msg");
        QTest::addColumn<QString>("expected");
        const qint64 base = QDateTime(QDate(2024, 3, 5), QTime(9, 7, 3)).toMSecsSinceEpoch() * 1000;
        // Digits after the second: 120456 microseconds print as .120456, while 120000 has no part
        // below a millisecond and prints as .120.
        QTest::newRow("micro digits") << base + 120456 << "abc"
                                      << "[info] time:2024-03-05 09:07:03.120456 abc";
        QTest::newRow("zero micro part") << base + 120000 << "abc"
                                         << "[info] time:2024-03-05 09:07:03.120 abc";
        QTest::newRow("empty message") << base << ""
                                       << "[info] time:2024-03-05 09:07:03.000 ";
    }
    void lineFormat() {
        QFETCH(qint64, micros);
        QFETCH(QString, msg);
        QFETCH(QString, expected);
        ManualClock clock;
        // Set in microseconds, since a QDateTime holds whole milliseconds and would lose the 456
        // of 120456.
        clock.setWall(std::chrono::system_clock::time_point(std::chrono::microseconds(micros)));
        QCOMPARE(LogUtil::getLogFormat(msg, QStringLiteral("info")), expected);
    }

    void levelsAndEnabledFlag() {
        LogUtil::installPrintHook();
        const QString day = Clock::now().toString(QStringLiteral("yyyy-MM-dd"));
        // Dropped at level 3, so four calls leave three lines.
        LogUtil::d(QStringLiteral("dropped"));
        LogUtil::i(QStringLiteral("one"));
        LogUtil::w(QStringLiteral("two"));
        LogUtil::e(42);
        QStringList lines = fileLines(day);
        QCOMPARE(lines.size(), 3);
        QVERIFY(lines[0].startsWith(QStringLiteral("[info] time:")) &&
                lines[0].endsWith(QStringLiteral(" one")));
        QVERIFY(lines[1].startsWith(QStringLiteral("[warn] ")));
        QVERIFY(lines[2].startsWith(QStringLiteral("[error] ")) && lines[2].endsWith(QStringLiteral(" 42")));

        // Disabled: the logger prints nothing, but error-hook lines still reach the file, and a
        // library's own print is kept without the line form.
        LogUtil::enabled = false;
        // Adds nothing, while the hook line and the qWarning() add one each: 3 + 2 = 5.
        LogUtil::e(QStringLiteral("silent"));
        LogUtil::hook(QStringLiteral("error[1]"), QStringLiteral("boom"));
        qWarning("Recovering corrupted box.");
        lines = fileLines(day);
        QCOMPARE(lines.size(), 5);
        QVERIFY(lines[3].startsWith(QStringLiteral("[error[1]] time:")));
        QCOMPARE(lines[4], QStringLiteral("Recovering corrupted box."));
    }

    void dayIsChosenWhenWriteStartsAndFolderIsRecreated() {
        ManualClock clock(QDateTime(QDate(2024, 3, 5), QTime(23, 59, 59, 999)));
        const QString line = LogUtil::getLogFormat(QStringLiteral("late"), QStringLiteral("info"));
        // Moves 23:59:59.999 on the 5th to 00:00:00.001 on the 6th. The line keeps the time it was
        // formatted with, but its file follows the clock at the moment of writing.
        clock.advance(2);
        LogUtil::saveLog(line);
        QCOMPARE(fileLines(QStringLiteral("2024-03-06")), QStringList{line});
        QVERIFY(!QFile::exists(logFile(QStringLiteral("2024-03-05"))));

        // A folder deleted while the program runs has to be made again by the next write; the one
        // line expected shows that the file is new.
        QDir(LogUtil::getLogsDirectory()).removeRecursively();
        LogUtil::saveLog(QStringLiteral("again"));
        QCOMPARE(fileLines(QStringLiteral("2024-03-06")), QStringList{QStringLiteral("again")});
    }

    // Outside data must not fill the disk through the log: a long line is cut with its length
    // noted, and a day's file stops at its limit with one line saying so.
    void linesAndDailyFileAreBounded() {
        ManualClock clock(QDateTime(QDate(2024, 3, 5), QTime(12, 0)));
        LogUtil::installPrintHook();
        LogUtil::i(QString(1'000'000, u'帧'));
        QStringList lines = fileLines(QStringLiteral("2024-03-05"));
        QCOMPARE(lines.size(), 1);
        QVERIFY(lines[0].size() <= LogUtil::maxLineLength);
        QVERIFY(lines[0].startsWith(QStringLiteral("[info] time:2024-03-05 12:00:00.000 帧帧")));
        // The length noted is that of the formatted line: 36 characters of tag and time plus the
        // 1,000,000 of the message.
        QVERIFY(lines[0].endsWith(QStringLiteral("…[1000036 chars in all]")));

        QFile::remove(logFile(QStringLiteral("2024-03-05")));
        const qint64 limit = LogUtil::maxDailyBytes;
        // A line takes 101 bytes with its line feed, so 40 lines make 4040 bytes and the 41st
        // would pass 4096; the loop sends 100.
        LogUtil::maxDailyBytes = 4096;
        for (int i = 0; i < 100; ++i)
            LogUtil::saveLog(QString(100, u'x'));
        // Put back before the checks, since a failed one returns at once and would leave the small
        // limit to later tests.
        LogUtil::maxDailyBytes = limit;
        lines = fileLines(QStringLiteral("2024-03-05"));
        QVERIFY(QFileInfo(logFile(QStringLiteral("2024-03-05"))).size() < 4096 + 200);
        QVERIFY(lines.last().contains(QStringLiteral("不再写入")));
        QCOMPARE(lines.filter(QStringLiteral("不再写入")).size(), 1);
    }

    // The console copy of a flood keeps to the same daily limit, with one line saying so, and
    // prints again on the next day.
    void consoleCopyIsBounded() {
        ManualClock clock(QDateTime(QDate(2024, 3, 7), QTime(12, 0)));
        QTemporaryFile console;
        QVERIFY(console.open());
        // Text still buffered belongs to the real console and must leave before the descriptor is
        // swapped.
        std::fflush(stderr);
        const int savedStderr = ::dup(STDERR_FILENO);
        QVERIFY(savedStderr >= 0);
        QVERIFY(::dup2(console.handle(), STDERR_FILENO) >= 0);
        const qint64 limit = LogUtil::maxDailyBytes;
        // Flushes before switching back, so buffered test output ends in the temporary file, and
        // closes the copy so that no descriptor leaks. Without the guard a failed check would
        // leave stderr redirected.
        const auto restore = qScopeGuard([&] {
            LogUtil::maxDailyBytes = limit;
            std::fflush(stderr);
            ::dup2(savedStderr, STDERR_FILENO);
            ::close(savedStderr);
        });
        LogUtil::maxDailyBytes = 4096;
        LogUtil::installPrintHook();
        for (int i = 0; i < 100; ++i)
            LogUtil::i(QString(100, u'x'));
        // 86,400,000 ms later it is noon on 8 March, and a new daily allowance starts.
        clock.advance(24 * 3600 * 1000);
        LogUtil::i(QStringLiteral("next day"));
        std::fflush(stderr);

        // Opened anew by name: console shares its file position with stderr, so reading through it
        // would start where the writing stopped.
        QFile captured(console.fileName());
        QVERIFY(captured.open(QIODevice::ReadOnly));
        const QStringList lines =
            QString::fromUtf8(captured.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QVERIFY(captured.size() < 4096 + 200);
        QCOMPARE(lines.filter(QStringLiteral("不再写入")).size(), 1);
        QVERIFY(lines.last().endsWith(QStringLiteral(" next day")));
        // With the notice second to last, no line of the flood was printed after it, though the
        // loop went on.
        QVERIFY(lines.at(lines.size() - 2).contains(QStringLiteral("不再写入")));
    }
};

QUILL_TEST_MAIN(TestLogUtil)
#include "tst_log_util.moc"

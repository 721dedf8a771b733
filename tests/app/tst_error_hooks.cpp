/*
 * Checks that exceptions escaping from a timer and from a paint event are written to the log. main
 * runs the tests under a QuillApplication; each test lets an exception escape, then reads the log
 * files back and counts lines by their tag. init removes the log directory before every test and
 * data row, so the counts cover one case only.
 */
#include "app/error_hooks.h"
#include "app/quill_application.h"
#include "base/log_util.h"
#include "support/test_env.h"

#include <QTimer>

namespace {
class ThrowingView : public QWidget {
public:
    bool traced = false;

protected:
    void paintEvent(QPaintEvent*) override {
        if (traced)
            throw TracedError("paint failed with a trace");
        throw std::runtime_error("paint failed");
    }
};

// Reads the files from disk on each call, so a QTRY macro that polls it sees lines written in the
// meantime.
QStringList logLines() {
    QStringList lines;
    const QDir dir(LogUtil::getLogsDirectory());
    for (const QString& name : dir.entryList({QStringLiteral("*.nlg")})) {
        QFile f(dir.filePath(name));
        if (f.open(QIODevice::ReadOnly))
            lines << QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }
    return lines;
}

// The tag brings its own brackets: "uncaught[1]" matches lines that start with "[uncaught[1]]".
int countTag(const QStringList& lines, const QString& tag) {
    return int(std::count_if(lines.begin(), lines.end(), [&](const QString& l) {
        return l.startsWith(QLatin1Char('[') + tag + QLatin1Char(']'));
    }));
}
} // namespace

class TestErrorHooks : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init() { QDir(LogUtil::getLogsDirectory()).removeRecursively(); }

    void exceptionInATimerIsUncaught() {
        QTimer::singleShot(0, [] { throw std::runtime_error("timer failed"); });
        QTRY_COMPARE(countTag(logLines(), QStringLiteral("uncaught[1]")), 1);
        const QStringList lines = logLines();
        QCOMPARE(countTag(lines, QStringLiteral("uncaught[2]")), 1);
        QVERIFY(lines.first().endsWith(QStringLiteral("timer failed")));
        // An exception from a timer is reported under the uncaught tags only, not as a paint
        // error.
        QCOMPARE(countTag(lines, QStringLiteral("error[1]")), 0);
        // Still running: the next timer fires as usual.
        bool fired = false;
        QTimer::singleShot(0, [&] { fired = true; });
        QTRY_VERIFY(fired);
    }

    void exceptionWhilePainting_data() {
        QTest::addColumn<bool>("traced");
        QTest::addColumn<int>("lines");
        QTest::newRow("no trace") << false << 3;
        // The trace adds one line, so tags error[1] to error[4] appear instead of the first three.
        QTest::newRow("with trace") << true << 4;
    }
    void exceptionWhilePainting() {
        QFETCH(bool, traced);
        QFETCH(int, lines);
        ThrowingView view;
        view.traced = traced;
        view.resize(50, 50);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        // At least one rather than exactly one, since the view may be painted, and throw, more
        // than once.
        QTRY_VERIFY(countTag(logLines(), QStringLiteral("error[1]")) >= 1);
        const QStringList log = logLines();
        int seen = 0;
        // Counts distinct tags, not lines: two failed paints without a trace write error[1] to
        // error[3] twice, yet seen stays 3.
        for (int i = 1; i <= 4; ++i)
            seen += countTag(log, QStringLiteral("error[%1]").arg(i)) > 0 ? 1 : 0;
        QCOMPARE(seen, lines);
        QVERIFY(log.first().contains(traced ? QStringLiteral("paint failed with a trace")
                                            : QStringLiteral("paint failed")));
        QCOMPARE(countTag(log, QStringLiteral("uncaught[1]")), 0);
        view.hide();
    }
};

int main(int argc, char** argv) {
    // Comes before the application object, so the environment is in place when that is
    // constructed.
    quill_test::prepareEnvironment();
    QuillApplication app(argc, argv);
    app.setApplicationName(QStringLiteral("quill"));
    TestErrorHooks tc;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&tc, argc, argv);
}
#include "tst_error_hooks.moc"

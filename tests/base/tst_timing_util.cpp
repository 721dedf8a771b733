#include "base/clock.h"
#include "base/log_util.h"
#include "base/timing_util.h"
#include "support/test_env.h"

#include <QElapsedTimer>
#include <QFile>

#include <stdexcept>

using Times = QList<qint64>;

// Drives TimingUtil on a manual clock: calls happen at given milliseconds, and between them the
// clock moves one millisecond at a time so due calls run exactly when they fall due.
class Timeline {
public:
    Timeline() { start_ = Clock::monotonicMs(); }
    qint64 now() const { return Clock::monotonicMs() - start_; }
    void runTo(qint64 t) {
        while (now() < t) {
            clock_.advance(1);
            TimingUtil::runDue();
        }
    }
    ManualClock& clock() { return clock_; }

private:
    ManualClock clock_;
    qint64 start_ = 0;
};

class TestTimingUtil : public QObject {
    Q_OBJECT

    QObject paneA;
    QObject paneB;

private Q_SLOTS:
    void init() { TimingUtil::reset(); }
    void cleanup() { TimingUtil::reset(); }

    void throttle_data() {
        QTest::addColumn<Times>("calls");
        QTest::addColumn<Times>("runs");     // when the callback ran
        QTest::addColumn<Times>("payloads"); // which call's callback ran
        QTest::newRow("single call") << Times{0} << Times{0} << Times{0};
        QTest::newRow("burst: first and last") << Times{0, 100, 200, 300} << Times{0, 800} << Times{0, 300};
        QTest::newRow("spaced calls all lead")
            << Times{0, 500, 1200} << Times{0, 500, 1200} << Times{0, 500, 1200};
        QTest::newRow("a leading run drops the waiting one")
            << Times{0, 100, 550} << Times{0, 550} << Times{0, 550};
        QTest::newRow("steady stream ending on a run")
            << Times{0, 100, 200, 300, 400, 500, 600, 700, 800, 900, 1000} << Times{0, 500, 1000}
            << Times{0, 500, 1000};
        QTest::newRow("steady stream with a tail")
            << Times{0, 100, 200, 300, 400, 500, 600, 700, 800, 900, 1000, 1100} << Times{0, 500, 1000, 1600}
            << Times{0, 500, 1000, 1100};
    }
    void throttle() {
        QFETCH(Times, calls);
        QFETCH(Times, runs);
        QFETCH(Times, payloads);
        Timeline line;
        Times ranAt, ranWith;
        for (qint64 t : calls) {
            line.runTo(t);
            TimingUtil::throttle({&paneA, QStringLiteral("save")}, [&, t] {
                ranAt << line.now();
                ranWith << t;
            });
        }
        line.runTo(calls.last() + 2000);
        QCOMPARE(ranAt, runs);
        QCOMPARE(ranWith, payloads);
        QVERIFY(!TimingUtil::hasPending({&paneA, QStringLiteral("save")}));
    }

    void keysAreIndependentAndMonotonic() {
        Timeline line;
        QStringList log;
        const auto call = [&](QObject* pane, const char* tag) {
            TimingUtil::throttle({pane, QStringLiteral("save")}, [&, tag] {
                log << QStringLiteral("%1@%2").arg(QLatin1String(tag)).arg(line.now());
            });
        };
        call(&paneA, "a");
        call(&paneB, "b");
        line.runTo(100);
        call(&paneA, "a");
        // Another name on the same owner is another key.
        TimingUtil::throttle({&paneA, QStringLiteral("other")},
                             [&] { log << QStringLiteral("other@%1").arg(line.now()); });
        line.runTo(1000);
        QCOMPARE(log, (QStringList{QStringLiteral("a@0"), QStringLiteral("b@0"), QStringLiteral("other@100"),
                                   QStringLiteral("a@600")}));

        // The wall clock stepped back an hour changes nothing: periods are monotonic.
        log.clear();
        line.runTo(1100);
        line.clock().stepWall(-3'600'000);
        call(&paneA, "a");
        QCOMPARE(log, QStringList{QStringLiteral("a@1100")});
    }

    void flushAndCancel() {
        Timeline line;
        const TimingUtil::Key key{&paneA, QStringLiteral("save")};
        Times ranWith;
        const auto call = [&](qint64 payload) {
            TimingUtil::throttle(key, [&, payload] { ranWith << payload; });
        };
        call(0);
        line.runTo(100);
        call(100);
        QVERIFY(TimingUtil::hasPending(key));
        line.runTo(150);
        TimingUtil::flush(key); // a chapter switch: the last edit is saved now
        QCOMPARE(ranWith, (Times{0, 100}));
        QVERIFY(!TimingUtil::hasPending(key));
        line.runTo(700);
        QCOMPARE(ranWith, (Times{0, 100}));
        TimingUtil::flush(key); // nothing pending: nothing runs
        QCOMPARE(ranWith, (Times{0, 100}));

        // The flushed run counts as the key's last run.
        line.runTo(160 + 100);
        call(260);
        call(261);
        QCOMPARE(ranWith, (Times{0, 100, 260}));
        TimingUtil::cancel(key);
        line.runTo(2000);
        QCOMPARE(ranWith, (Times{0, 100, 260}));
    }

    void destroyedOwnerDropsItsPendingCall() {
        Timeline line;
        int runs = 0;
        auto* pane = new QObject;
        TimingUtil::throttle({pane, QStringLiteral("save")}, [&] { ++runs; });
        TimingUtil::throttle({pane, QStringLiteral("save")}, [&, pane] {
            ++runs;
            pane->objectName(); // would touch a deleted object
        });
        delete pane;
        line.runTo(1000);
        QCOMPARE(runs, 1);
    }

    void throwingTrailingCallIsLogged() {
        Timeline line;
        TimingUtil::throttle({&paneA, QStringLiteral("t")}, [] {});
        TimingUtil::throttle({&paneA, QStringLiteral("t")}, [] { throw std::runtime_error("save failed"); });
        line.runTo(600);
        QFile file(LogUtil::getLogsDirectory() + QLatin1Char('/') +
                   Clock::now().toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(".nlg"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(QString::fromUtf8(file.readAll()).contains(QStringLiteral("save failed")));
    }

    void debounce_data() {
        QTest::addColumn<Times>("calls");
        QTest::addColumn<Times>("runs");
        QTest::newRow("burst runs once, a late call again") << Times{0, 200, 400, 701} << Times{0, 701};
        QTest::newRow("each call moves the window") << Times{0, 299, 598, 897} << Times{0};
        QTest::newRow("spaced calls") << Times{0, 301, 700} << Times{0, 301, 700};
    }
    void debounce() {
        QFETCH(Times, calls);
        QFETCH(Times, runs);
        Timeline line;
        Times ranAt;
        for (qint64 t : calls) {
            line.runTo(t);
            TimingUtil::debounce({&paneA, QStringLiteral("confirm")}, [&] { ranAt << line.now(); });
        }
        line.runTo(calls.last() + 1000);
        QCOMPARE(ranAt, runs);
    }

    void realTimerRunsTheTrailingCall() {
        TimingUtil::setPeriods(30, 20);
        QElapsedTimer elapsed;
        elapsed.start();
        int runs = 0;
        qint64 trailingAfter = -1;
        TimingUtil::throttle({&paneB, QStringLiteral("save")}, [&] { ++runs; });
        TimingUtil::throttle({&paneB, QStringLiteral("save")}, [&] {
            ++runs;
            trailingAfter = elapsed.elapsed();
        });
        QCOMPARE(runs, 1);
        QTRY_COMPARE_WITH_TIMEOUT(runs, 2, 5000);
        QVERIFY(trailingAfter >= 29);
    }
};

QUILL_TEST_MAIN(TestTimingUtil)
#include "tst_timing_util.moc"

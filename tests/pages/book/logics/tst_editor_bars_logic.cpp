/*
 * Drives the editor page's bottom bar, top bar and right sidebar through an EditorSession, without
 * any widgets. Edits enter as pairs of old and new text at the bottom bar, which counts them and
 * passes the counted ones on to the top bar's lock mode; time enters by moving a manual clock and
 * calling tick(). Statistics go to a real database in a temporary directory that is opened once,
 * so rows pile up across tests and are checked against a count taken beforehand. Controllers are
 * registered afresh for each test and torn down after it.
 */
#include "base/clock.h"
#include "data/local/tb_statistic.h"
#include "logic/controller_registry.h"
#include "pages/book/logics/book_editor_logic.h"
#include "pages/book/logics/editor_bottom_bar_logic.h"
#include "pages/book/logics/editor_config_logic.h"
#include "pages/book/logics/editor_session.h"
#include "pages/book/logics/editor_top_bar_logic.h"
#include "pages/book/logics/right_sidebar_logic.h"
#include "services/hotkeys/hot_key_util.h"
#include "settings/hive_util.h"
#include "support/await_task.h"
#include "support/fake_hot_key_facility.h"
#include "support/test_env.h"

#include <QTemporaryDir>

using quill_test::awaitTask;

namespace {
qint64 statisticRows() {
    return awaitTask(TBStatistic().findStatisticList()).size();
}

// Stands in for chapter text where the length is what matters: going from chars(10) to chars(18)
// is an edit that adds eight characters.
QString chars(int n) {
    return QString(n, QLatin1Char('x'));
}

// One second of the page's pulse on a manual clock.
void second(ManualClock& clock, EditorBottomBarLogic* bottom, EditorTopBarLogic* top = nullptr) {
    // The clock moves before the ticks, so that each bar sees the new time. A null bar gets no
    // tick, which lets a test run one bar alone.
    clock.advance(1000);
    if (bottom)
        bottom->tick();
    if (top)
        top->tick();
}
} // namespace

class TestEditorBarsLogic : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    // The registry is a singleton that outlives each test, so whatever a test leaves in it must be
    // cleared in cleanup().
    ControllerRegistry& registry = ControllerRegistry::instance();
    // A member rather than a local of initTestCase(), because its address is handed to a singleton
    // and has to stay valid for the later tests.
    FakeHotKeyFacility facility;

private Q_SLOTS:
    void initTestCase() {
        QCOMPARE(HiveUtil::initAt(dir.path()), HiveBox::OpenStatus::opened);
        HotKeyUtil::instance().setFacility(&facility);
    }
    // Registered again before each test, since cleanup() resets the registry after each one.
    void init() { registry.put(new EditorConfigLogic, {}, true); }
    void cleanup() {
        registry.reset();
        // Objects released with deleteLater() are destroyed here; otherwise they could live on
        // into the next test until an event loop got to them.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // What a pane's edit adds to the session count.
    void delta_data() {
        // Without an input method, up to eight added characters count as typing and nine or more
        // as a paste worth 0: 10 to 18 gives 8, but 10 to 19 gives 0. Deletions count in full. An
        // input method commits whole phrases at once, so its twelve characters all count.
        QTest::addColumn<int>("oldLength");
        QTest::addColumn<int>("newLength");
        QTest::addColumn<bool>("inputMethod");
        QTest::addColumn<int>("expected");
        QTest::newRow("one key") << 10 << 11 << false << 1;
        QTest::newRow("eight") << 10 << 18 << false << 8;
        QTest::newRow("paste of nine") << 10 << 19 << false << 0;
        QTest::newRow("delete fifty") << 60 << 10 << false << -50;
        QTest::newRow("same length") << 5 << 5 << false << 0;
        QTest::newRow("input method 2 to 6") << 2 << 6 << true << 4;
        QTest::newRow("input method 6 to 2") << 6 << 2 << true << -4;
        QTest::newRow("long input-method phrase") << 0 << 12 << true << 12;
    }
    void delta() {
        QFETCH(int, oldLength);
        QFETCH(int, newLength);
        QFETCH(bool, inputMethod);
        // The cast is needed because QTEST compares values of one type and the expected column
        // holds int.
        QTEST(int(EditorBottomBarLogic::countedLength(chars(oldLength), chars(newLength), inputMethod)),
              "expected");
    }

    // The count never goes below 0, and only counted edits reach lock mode.
    void countClampsAtZero() {
        EditorSession session{BookEntity{}};
        auto* bottom = session.bottomBar();
        bottom->onContentWillChanged(chars(0), chars(3));
        // Adds 3, then takes away 50: the count stops at 0 instead of going to -47, so later
        // typing does not first have to work off a debt.
        bottom->onContentWillChanged(chars(50), chars(0));
        QCOMPARE(bottom->typedCount(), 0);
        bottom->onContentWillChanged(chars(0), chars(20));
        QCOMPARE(bottom->typedCount(), 0);
        // This way in skips the paste limit: the same twenty characters that counted 0 as an edit
        // count in full here.
        bottom->addTypedCount(20);
        QCOMPARE(bottom->typedCount(), 20);
    }

    // Writing seconds run until 5 s after the last counted edit, then idle seconds run; the speed
    // is capped at 10000 characters an hour.
    void writingAndIdleSeconds() {
        // Declared before the session, so it is destroyed after it and the manual time holds for
        // the session's whole life.
        ManualClock clock;
        EditorSession session{BookEntity{}};
        auto* bottom = session.bottomBar();
        bottom->tick();
        QCOMPARE(bottom->writeSeconds(), 0);
        QCOMPARE(bottom->idleSeconds(), 0); // nothing runs before the first edit
        bottom->onContentWillChanged(chars(0), chars(5));
        // Five characters in zero seconds would be a division by zero; the result is the cap
        // instead.
        QCOMPARE(bottom->currentSpeed(), 10000);
        // Each round ticks and then edits, so the last edit falls at second 10, with 10 writing
        // seconds and 5 + 10 = 15 characters so far.
        for (int i = 0; i < 10; ++i) {
            second(clock, bottom);
            bottom->onContentWillChanged(chars(0), chars(1));
        }
        // The first five of these eight seconds still count as writing, 10 + 5 = 15, and the other
        // three as idle.
        for (int i = 0; i < 8; ++i)
            second(clock, bottom);
        QCOMPARE(bottom->writeSeconds(), 15);
        QCOMPARE(bottom->idleSeconds(), 3);
        QCOMPARE(bottom->currentSpeed(), 15 * 3600 / 15);
        // A new edit turns the following second back into a writing one; the idle total stays at 3
        // rather than starting over.
        bottom->onContentWillChanged(chars(0), chars(1));
        second(clock, bottom);
        QCOMPARE(bottom->writeSeconds(), 16);
        QCOMPARE(bottom->idleSeconds(), 3);
        // An exact match on seconds is possible because the manual clock stands still between the
        // two readings.
        QCOMPARE(bottom->currentTime(), Clock::now().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
    }

    void speed_data() {
        QTest::addColumn<qint64>("words");
        QTest::addColumn<qint64>("seconds");
        QTest::addColumn<int>("expected");
        // Speed is words × 3600 / seconds: 1500 in 900 s gives 6000, while 20 in 3 s would give
        // 24000 and is cut to 10000. No words give 0 even with no seconds.
        QTest::newRow("nothing") << qint64(0) << qint64(0) << 0;
        QTest::newRow("no second yet") << qint64(5) << qint64(0) << 10000;
        QTest::newRow("1500 in 900 s") << qint64(1500) << qint64(900) << 6000;
        QTest::newRow("capped") << qint64(20) << qint64(3) << 10000;
    }
    void speed() {
        QFETCH(qint64, words);
        QFETCH(qint64, seconds);
        QTEST(EditorBottomBarLogic::speed(words, seconds), "expected");
    }

    void statusFigures_data() {
        QTest::addColumn<bool>("speedOn");
        QTest::addColumn<bool>("countOn");
        QTest::addColumn<qint64>("typed");
        QTest::addColumn<qint64>("seconds");
        QTest::addColumn<qint64>("selected");
        QTest::addColumn<double>("fee");
        QTest::addColumn<QString>("expected");
        QTest::newRow("start") << true << false << qint64(0) << qint64(0) << qint64(0) << 0.0
                               << "码字: 0字 | 速度: 0字/时 | 时长: 00:00:00 | 空闲: 00:00:00";
        // The duration is shown as a time of day, so 25 hours appear as 01:00:00, while the speed
        // still uses the full 90000 seconds: 1500 × 3600 / 90000 = 60.
        QTest::newRow("25 hours") << true << false << qint64(1500) << qint64(25 * 3600) << qint64(0) << 0.0
                                  << "码字: 1500字 | 速度: 60字/时 | 时长: 01:00:00 | 空闲: 00:00:00";
        // The fee follows the whole chapter and not the selection: 3456 / 1000 × 30 = 103.68. With
        // a rate of 0, as in the next row, the fee figure is left out.
        QTest::newRow("selection and fee") << false << true << qint64(0) << qint64(0) << qint64(12) << 30.0
                                           << "本章字数: 12/3456 | 稿费: ￥103.68";
        QTest::newRow("both")
            << true << true << qint64(1500) << qint64(900) << qint64(0) << 0.0
            << "码字: 1500字 | 速度: 6000字/时 | 时长: 00:15:00 | 空闲: 00:00:00 | 本章字数: 3456";
        // The fee belongs to the word-count group, so a rate of 30 shows nothing once that group
        // is off.
        QTest::newRow("both off") << false << false << qint64(5) << qint64(5) << qint64(5) << 30.0 << "";
    }
    void statusFigures() {
        StatusFigureInput in;
        QFETCH(bool, speedOn);
        QFETCH(bool, countOn);
        QFETCH(qint64, typed);
        QFETCH(qint64, seconds);
        QFETCH(qint64, selected);
        QFETCH(double, fee);
        in.showSpeed = speedOn;
        in.showWordCount = countOn;
        in.typed = typed;
        in.writeSeconds = seconds;
        in.selected = selected;
        in.wordCount = 3456;
        in.feePer1kWords = fee;
        QTEST(EditorBottomBarLogic::statusFigures(in), "expected");
    }

    // A bar too narrow for the whole line gives up figures, least useful first, and keeps the
    // chapter's count to the last (widths in characters here).
    void fittedStatusFigures_data() {
        QTest::addColumn<int>("width");
        QTest::addColumn<QString>("expected");
        const QString whole = "码字: 1500字 | 速度: 6000字/时 | 时长: 00:15:00 | 空闲: 00:00:02 | 本章字数: "
                              "3456 | 稿费: ￥103.68";
        // A width equal to the text's size still fits; one less, as in the next row, already costs
        // a figure.
        QTest::newRow("room for all") << int(whole.size()) << whole;
        QTest::newRow("idle time goes first")
            << int(whole.size()) - 1
            << "码字: 1500字 | 速度: 6000字/时 | 时长: 00:15:00 | 本章字数: 3456 | 稿费: ￥103.68";
        // The full line is 80 characters. Without idle time it is 65, too long for 60; without the
        // speed as well it is 51 and fits.
        QTest::newRow("then the speed")
            << 60 << "码字: 1500字 | 时长: 00:15:00 | 本章字数: 3456 | 稿费: ￥103.68";
        QTest::newRow("then the time") << 45 << "码字: 1500字 | 本章字数: 3456 | 稿费: ￥103.68";
        QTest::newRow("then the typed count") << 30 << "本章字数: 3456 | 稿费: ￥103.68";
        // Even the bare count needs 10 characters, so it is returned although it does not fit; the
        // line is not emptied.
        QTest::newRow("the count stays") << 5 << "本章字数: 3456";
    }
    void fittedStatusFigures() {
        QFETCH(int, width);
        // Neither show flag is set here, so this test relies on both being on by default.
        StatusFigureInput in;
        in.typed = 1500;
        in.writeSeconds = 900;
        in.idleSeconds = 2;
        in.wordCount = 3456;
        in.feePer1kWords = 30;
        // The measuring function is passed in, so that plain character counts can replace font
        // metrics and the widths do not depend on installed fonts.
        const auto characters = [](const QString& text) { return qreal(text.size()); };
        QTEST(EditorBottomBarLogic::fittedStatusFigures(in, width, characters), "expected");
    }

    // A session that typed nothing leaves no row; closing the window from the editor and then the
    // page leaves exactly one.
    void oneStatisticsRowPerSession() {
        // Earlier tests may have left rows in the shared database, so the checks below are
        // relative to this count.
        const qint64 before = statisticRows();
        {
            EditorSession session{BookEntity{}};
            session.bottomBar()->onContentWillChanged(chars(0), chars(1));
            // One character typed and one deleted bring the count back to 0, which is what makes
            // this session leave no row when the block ends.
            session.bottomBar()->onContentWillChanged(chars(1), chars(0));
        }
        // A store is queued on the database worker by the close itself, before this read.
        QCOMPARE(statisticRows(), before);
        {
            EditorSession session{BookEntity{}};
            session.bottomBar()->onContentWillChanged(chars(0), chars(3));
            awaitTask(session.bottomBar()->saveStatistic()); // the window-close path
            QCOMPARE(statisticRows(), before + 1);
            // The save sets the count back to 0, so the session's destruction at the end of the
            // block finds nothing to store and adds no second row.
            QCOMPARE(session.bottomBar()->typedCount(), 0);
        }
        QCOMPARE(statisticRows(), before + 1);
        {
            EditorSession session{BookEntity{}};
            session.bottomBar()->onContentWillChanged(chars(0), chars(4));
        }
        // This store is started by the session's destruction, which hands back no task to await,
        // so the count is polled.
        QTRY_COMPARE(statisticRows(), before + 2);
        const auto rows = awaitTask(TBStatistic().findStatisticList());
        QVERIFY(std::any_of(rows.begin(), rows.end(), [](const auto& r) { return r.inputWordCount == 4; }));
    }

    // A running session is stored once a minute into one row that later stores bring up to date
    // (again dirty after a push took it); the close writes the final figures into the same row, so
    // a crash loses at most a minute and the day's sum counts the session once.
    void runningSessionStoredEachMinute() {
        ManualClock clock;
        const qint64 before = statisticRows();
        EditorSession session{BookEntity{}};
        auto* bottom = session.bottomBar();
        bottom->onContentWillChanged(chars(0), chars(5));
        // The clock stops one second short of the minute, which shows that the row comes from the
        // 60th tick and not from the edit.
        for (int i = 0; i < 59; ++i)
            second(clock, bottom);
        QCOMPARE(statisticRows(), before);
        second(clock, bottom);
        // tick() gives the test no task to wait for, so the row is polled until the database
        // worker has written it.
        QTRY_COMPARE(statisticRows(), before + 1);
        const auto rows = awaitTask(TBStatistic().findStatisticList());
        // The database may also hold rows of earlier sessions; this one is recognised by its five
        // typed characters.
        const auto row =
            std::find_if(rows.begin(), rows.end(), [](const auto& r) { return r.inputWordCount == 5; });
        QVERIFY(row != rows.end());
        const StatisticEntity first = *row;
        QCOMPARE(first.inputWordCount, 5);
        QCOMPARE(first.dirty, 1);
        // A push took the row meanwhile.
        awaitTask(TBStatistic().rawUpdate(
            QStringLiteral("UPDATE book_statistic SET dirty = 0, usn = 3 WHERE id = ?"), {first.id.value()}));
        bottom->onContentWillChanged(chars(5), chars(12));
        for (int i = 0; i < 60; ++i)
            second(clock, bottom);
        // Seven more characters are within the typing limit, so the second minute's store brings
        // the same row to 5 + 7 = 12.
        QTRY_COMPARE(awaitTask(TBStatistic().findStatistic(first.id))->inputWordCount, 12);
        auto stored = awaitTask(TBStatistic().findStatistic(first.id));
        QCOMPARE(stored->dirty, 1);
        // The store marks the row dirty again but must leave usn as the push set it; writing back
        // the values held since the first store would lose the 3.
        QCOMPARE(stored->usn, 3);
        QCOMPARE(statisticRows(), before + 1);
        bottom->onContentWillChanged(chars(12), chars(15));
        // Read before the save, which ends this session's figures.
        const qint64 seconds = bottom->writeSeconds();
        // Two edits were each followed by at least five ticks, giving 5 + 5 writing seconds; the
        // third edit has had no tick yet.
        QVERIFY(seconds >= 10);
        awaitTask(bottom->saveStatistic());
        stored = awaitTask(TBStatistic().findStatistic(first.id));
        QCOMPARE(stored->inputWordCount, 15);
        QCOMPARE(stored->inputSeconds, seconds);
        QCOMPARE(statisticRows(), before + 1);
        // The next session of the same page has a row of its own.
        bottom->onContentWillChanged(chars(0), chars(2));
        awaitTask(bottom->saveStatistic());
        QCOMPARE(statisticRows(), before + 2);
    }

    // A word target ends at the counted edit that meets it; a paste counts nothing and deletions
    // raise what is missing.
    void lockByWords() {
        // Declared before the session, so it is still there when the session is destroyed and can
        // take the window calls made until then.
        FakeWindowPort window;
        EditorSession session{BookEntity{}};
        auto* top = session.topBar();
        auto* bottom = session.bottomBar();
        QCOMPARE(top->lockAppTitle(), QStringLiteral("坐牢"));
        top->startLock({LockAppType::wordCount, 100});
        QVERIFY(top->isKioskMode());
        QVERIFY(window.fullScreen && window.onTop);
        QCOMPARE(top->lockAppTitle(), QStringLiteral("100字"));
        // A hundred characters at once are a paste and count 0, so the target is not met although
        // the length would be enough.
        bottom->onContentWillChanged(chars(0), chars(100));
        QCOMPARE(top->lockAppTitle(), QStringLiteral("100字"));
        bottom->onContentWillChanged(chars(0), chars(5));
        // Five typed and three deleted leave 2 written, so 100 - 2 = 98 are missing.
        bottom->onContentWillChanged(chars(3), chars(0));
        QCOMPARE(top->lockAppTitle(), QStringLiteral("98字"));
        bottom->addTypedCount(50); // quick input is no lock writing
        QCOMPARE(top->lockAppTitle(), QStringLiteral("98字"));
        // 2 + 97 = 99 is one short of the target, so the lock must still hold; the next single
        // character makes it 100 and releases it.
        for (int i = 0; i < 97; ++i)
            bottom->onContentWillChanged(chars(0), chars(1));
        QVERIFY(top->isKioskMode());
        bottom->onContentWillChanged(chars(0), chars(1));
        QVERIFY(!top->isKioskMode());
        QVERIFY(!window.fullScreen && !window.onTop);
        QCOMPARE(top->lockAppTitle(), QStringLiteral("坐牢"));
        // The lock's own count is cleared on release, so a later lock does not start with these
        // hundred characters.
        QCOMPARE(top->writeWordCount(), 0);
    }

    // A time target counts writing seconds only; it is tested at the next counted edit, and a
    // pause of a minute stops the seconds.
    void lockByTime() {
        ManualClock clock;
        FakeWindowPort window;
        EditorSession session{BookEntity{}};
        auto* top = session.topBar();
        auto* bottom = session.bottomBar();
        // The target is in minutes here: 1 stands for 60 writing seconds.
        top->startLock({LockAppType::time, 1});
        QCOMPARE(top->lockAppTitle(), QStringLiteral("1分"));
        bottom->onContentWillChanged(chars(0), chars(1));
        // Just the top bar is ticked, which shows that it keeps its own writing seconds apart from
        // those of the bottom bar.
        second(clock, nullptr, top);
        QCOMPARE(top->lockAppTitle(), QStringLiteral("59秒"));
        for (int i = 0; i < 59; ++i)
            second(clock, nullptr, top);
        QCOMPARE(top->writeSeconds(), 60);
        // With nothing missing the title falls back to the idle text, yet the window stays locked,
        // because a tick alone does not end the lock.
        QCOMPARE(top->lockAppTitle(), QStringLiteral("坐牢"));
        QVERIFY(top->isKioskMode());
        // The last edit was at second 0, so these ten seconds lie beyond the one-minute limit.
        // That limit is longer than the five seconds the bottom bar allows.
        for (int i = 0; i < 10; ++i)
            second(clock, nullptr, top);
        QCOMPARE(top->writeSeconds(), 60); // a minute after the last edit the seconds stop
        // The seconds already stand at the target of 60, so this edit is the one that finds it met
        // and ends the lock.
        bottom->onContentWillChanged(chars(0), chars(1));
        QVERIFY(!top->isKioskMode());
    }

    // Leaving the page by any path releases the window.
    void lockReleasedWhenPageGoes() {
        // Lives outside the inner block so that its flags can still be read after the session is
        // gone.
        FakeWindowPort window;
        {
            EditorSession session{BookEntity{}};
            session.topBar()->startLock({LockAppType::wordCount, 10});
            QVERIFY(window.fullScreen && window.onTop);
        }
        QVERIFY(!window.fullScreen && !window.onTop);
    }

    // Toggling, the proofreading panel closing first, and widths kept for the page's life.
    void sidebar() {
        {
            EditorSession session{BookEntity{}};
            auto* side = session.rightSidebar();
            QCOMPARE(side->getCurrentWidth(), 0.0);
            side->togglePanel(FeaturePanelType::settingFont);
            QCOMPARE(side->getCurrentWidth(), 250.0);
            // Toggling the panel that is already open closes it, leaving none.
            side->togglePanel(FeaturePanelType::settingFont);
            QCOMPARE(side->currentPanelType(), FeaturePanelType::none);
            side->togglePanel(FeaturePanelType::smartCorrection);
            // One call is enough to switch: the open panel gives way and the requested one is
            // current right after.
            side->togglePanel(FeaturePanelType::fullSearch);
            QCOMPARE(side->currentPanelType(), FeaturePanelType::fullSearch);
            QCOMPARE(side->getCurrentWidth(), 270.0);
            side->setPanelWidth(FeaturePanelType::fullSearch, 350);
            // Going to another panel and back shows that the width of 350 is kept per panel and
            // survives while the panel is not open.
            side->togglePanel(FeaturePanelType::settingMore);
            side->togglePanel(FeaturePanelType::fullSearch);
            QCOMPARE(side->getCurrentWidth(), 350.0);
            // Widths are held between 270 and 400 for this panel: 900 becomes 400 and, further
            // down, 10 becomes 270.
            side->setPanelWidth(FeaturePanelType::fullSearch, 900);
            QCOMPARE(side->getCurrentWidth(), 400.0);
            side->setPanelWidth(FeaturePanelType::fullSearch, 10);
            QCOMPARE(side->getCurrentWidth(), 270.0);
            QVERIFY(!RightSidebarLogic::isResizable(FeaturePanelType::settingFont));
            QVERIFY(RightSidebarLogic::isResizable(FeaturePanelType::smartCorrection));
            // Sets a width that differs from the starting 270, so the check on the second session
            // below can tell a fresh value from a carried-over one.
            side->setPanelWidth(FeaturePanelType::smartCorrection, 380);
        }
        EditorSession session{BookEntity{}};
        session.rightSidebar()->togglePanel(FeaturePanelType::smartCorrection);
        QCOMPARE(session.rightSidebar()->getCurrentWidth(), 270.0);
    }
};

// The moc output is included below because the Q_OBJECT class is defined in this source file and
// not in a header.
QUILL_TEST_MAIN(TestEditorBarsLogic)
#include "tst_editor_bars_logic.moc"

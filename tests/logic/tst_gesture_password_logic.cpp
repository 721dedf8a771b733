/*
 * Drives two pieces separately: a tracker that turns pointer positions into a list of point
 * numbers, and a logic that takes finished lists and answers through hooks. The hooks record
 * toasts, writes, finishes and window destructions in a plain fixture, and the cases assert on
 * those after awaiting the task of a pattern. The logic's bool argument picks the flow: true
 * checks against the stored pattern, false records a new one.
 */
#include "logic/gesture_password_logic.h"
#include "support/await_task.h"
#include "support/test_env.h"

using quill_test::awaitTask;

// The app-lock pattern: hit-testing of the pad, the verify flow with its five attempts and the
// set flow with its two drawings, over a fake store, toast and window.
class TestGesturePasswordLogic : public QObject {
    Q_OBJECT

    struct Fixture {
        QList<int> stored;
        QStringList toasts;
        int destroyed = 0;
        int finished = 0;
        int writes = 0;

        // The lambdas capture the fixture by pointer, so it must outlive the logic that holds
        // them; the cases declare it first for that reason.
        GesturePasswordLogic::Hooks hooks() {
            GesturePasswordLogic::Hooks h;
            // An empty store matches nothing, not even an empty pattern. The list is taken by
            // value, so the coroutine frame owns its own copy.
            h.matches = [this](QList<int> p) -> QCoro::Task<bool> {
                co_return !stored.isEmpty() && p == stored;
            };
            h.store = [this](QList<int> p) -> QCoro::Task<bool> {
                ++writes;
                stored = p;
                co_return true;
            };
            h.toast = [this](const QString& t) { toasts << t; };
            h.destroyWindow = [this] { ++destroyed; };
            h.finish = [this] { ++finished; };
            return h;
        }
    };

private Q_SLOTS:
    void hitTesting_data() {
        QTest::addColumn<QPointF>("pos");
        QTest::addColumn<int>("point"); // -1 none
        // The pad is 400 wide with three columns centred near 66.67, 200 and 333.33. Points are
        // numbered row by row: the last row and column give 2 * 3 + 2 = 8.
        QTest::newRow("centre of 0") << QPointF(66.67, 66.67) << 0;
        QTest::newRow("centre of 4") << QPointF(200, 200) << 4;
        QTest::newRow("centre of 8") << QPointF(333.33, 333.33) << 8;
        // Both axes are 16 off, about 22.6 in a straight line, and it still hits: the zone is a
        // square tested per axis, not a circle.
        QTest::newRow("+16 on both axes") << QPointF(216, 184) << 4;
        QTest::newRow("17 off on x") << QPointF(217, 200) << -1;
        QTest::newRow("17 off on y") << QPointF(200, 183) << -1;
        QTest::newRow("between 3 and 4") << QPointF(133, 200) << -1;
    }
    void hitTesting() {
        QFETCH(QPointF, pos);
        QFETCH(int, point);
        const GesturePatternTracker tracker;
        // A miss comes back as an empty optional, which the table writes as -1.
        QCOMPARE(tracker.hit(pos).value_or(-1), point);
    }

    void dragAddsOnlyReachedPointsOnce() {
        GesturePatternTracker tracker;
        tracker.press({66.7, 66.7});  // 0
        tracker.move({200, 66.7});    // 1
        tracker.move({333.3, 200});   // 5; the drag passed near nothing in between
        tracker.move({66.7, 66.7});   // 0 again: ignored
        tracker.move({333.3, 333.3}); // 8, passing over 4's diagonal without touching it
        tracker.move({500, -20});     // outside: the line end is held inside
        // The position (500, -20) is held to the pad's edges: x drops to 400 and y rises to 0.
        QCOMPARE(tracker.pointer(), QPointF(400, 0));
        // Release hands over the collected points and empties the tracker, so the next press
        // starts afresh.
        QCOMPARE(tracker.release(), (QList<int>{0, 1, 5, 8}));
        QVERIFY(tracker.points().isEmpty());
        // About 57 away from the centre of point 0 on both axes, so the press collects nothing and
        // release gives an empty list.
        tracker.press({10, 10});
        QCOMPARE(tracker.release(), QList<int>{});
    }

    void verify_data() {
        QTest::addColumn<QList<QList<int>>>("drawn");
        QTest::addColumn<int>("finished");
        QTest::addColumn<int>("wrongToasts");
        QTest::addColumn<int>("destroyed");
        const QList<int> right{0, 1, 2, 5, 8};
        QTest::newRow("right") << QList<QList<int>>{right} << 1 << 0 << 0;
        // Order counts: the same five points drawn backwards are a wrong attempt.
        QTest::newRow("same points, other order") << QList<QList<int>>{{8, 5, 2, 1, 0}} << 0 << 1 << 0;
        QTest::newRow("one point is an attempt") << QList<QList<int>>{{4}} << 0 << 1 << 0;
        // Empty patterns are not counted and raise no toast, so the right one after them still
        // finishes.
        QTest::newRow("no point costs nothing") << QList<QList<int>>{{}, {}, right} << 1 << 0 << 0;
        QTest::newRow("four wrong, then right")
            << QList<QList<int>>{{4}, {4}, {4}, {4}, right} << 1 << 4 << 0;
        // Six wrong patterns give five toasts and one destruction. After the fifth the logic
        // ignores input, so neither the sixth nor the right pattern has an effect.
        QTest::newRow("fifth wrong destroys once")
            << QList<QList<int>>{{4}, {4}, {4}, {4}, {4}, {4}, right} << 0 << 5 << 1;
    }
    void verify() {
        QFETCH(QList<QList<int>>, drawn);
        QFETCH(int, finished);
        QFETCH(int, wrongToasts);
        QFETCH(int, destroyed);
        Fixture fx;
        fx.stored = {0, 1, 2, 5, 8};
        GesturePasswordLogic logic(true, fx.hooks());
        // Patterns are awaited one after another, so an attempt is fully counted before the next
        // begins.
        for (const auto& pattern : drawn)
            awaitTask(logic.onPattern(pattern));
        QCOMPARE(fx.finished, finished);
        // This constructor builds a list of that many copies of the same toast, so a different
        // message would fail too.
        QCOMPARE(fx.toasts, QStringList(wrongToasts, GesturePasswordLogic::wrongToast));
        QCOMPARE(fx.destroyed, destroyed);
        QCOMPARE(fx.writes, 0);
    }

    void setFlow() {
        Fixture fx;
        GesturePasswordLogic logic(false, fx.hooks());
        // Five points, the shortest length this case sees accepted; the four-point pattern below
        // is refused.
        const QList<int> a{0, 3, 6, 7, 8};
        const QList<int> b{2, 4, 6, 7, 8};
        awaitTask(logic.onPattern({0, 1, 2, 5})); // four points: refused, not remembered
        QVERIFY(logic.firstPattern().isEmpty());
        awaitTask(logic.onPattern(a));
        // A mismatch does not restart the flow: the first drawing is kept, so repeating it next
        // completes the setup with a single write.
        awaitTask(logic.onPattern(b)); // differs: the first stays
        QCOMPARE(logic.firstPattern(), a);
        QCOMPARE(fx.writes, 0);
        awaitTask(logic.onPattern(a));
        QCOMPARE(fx.toasts,
                 (QStringList{GesturePasswordLogic::tooShortToast, GesturePasswordLogic::againToast,
                              GesturePasswordLogic::mismatchToast, GesturePasswordLogic::setToast}));
        QCOMPARE(fx.stored, a);
        QCOMPARE(fx.writes, 1);
        QCOMPARE(fx.finished, 1);
        awaitTask(logic.onPattern(a)); // the dialog is done: nothing more
        QCOMPARE(fx.writes, 1);
    }
};

QUILL_TEST_MAIN(TestGesturePasswordLogic)
#include "tst_gesture_password_logic.moc"

/*
 * Checks the event bus: fire() only queues, and handlers run once the Qt event loop turns, which
 * the tests force with processEvents(). An event reaches listeners that were subscribed when it
 * was fired and still are at delivery. A handler that throws is logged without holding up the
 * rest.
 */
#include "base/clock.h"
#include "base/log_util.h"
#include "event/event_bus.h"
#include "event/events.h"
#include "support/test_env.h"

#include <QFile>

#include <stdexcept>

class TestEventBus : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void deliverySemantics() {
        QStringList seen;
        // Nothing happens inside fire(), and an event without listeners is simply dropped.
        eventBus().fire(MainPageTabSwitchEvent{7});

        // The returned handle must be kept: the subscription ends when it is destroyed.
        auto first = eventBus().on<MainPageTabSwitchEvent>(
            [&](const MainPageTabSwitchEvent& e) { seen << QStringLiteral("a%1").arg(e.index); });
        auto cancelled = eventBus().on<MainPageTabSwitchEvent>(
            [&](const MainPageTabSwitchEvent& e) { seen << QStringLiteral("c%1").arg(e.index); });
        eventBus().fire(MainPageTabSwitchEvent{0});
        eventBus().fire(MainPageTabSwitchEvent{1});
        QVERIFY(seen.isEmpty());

        cancelled.cancel();
        auto late = eventBus().on<MainPageTabSwitchEvent>(
            [&](const MainPageTabSwitchEvent& e) { seen << QStringLiteral("l%1").arg(e.index); });
        // Another type is not delivered to these listeners.
        eventBus().fire(HotKeyChangedEvent{});
        QCoreApplication::processEvents();
        // Events 0 and 1 were queued before the cancel and before the late listener joined, so
        // neither c0 nor l0 appears. The early 7 had no listener and does not turn up as a7.
        QCOMPARE(seen, (QStringList{QStringLiteral("a0"), QStringLiteral("a1")}));

        seen.clear();
        eventBus().fire(MainPageTabSwitchEvent{2});
        QCoreApplication::processEvents();
        QCOMPARE(seen, (QStringList{QStringLiteral("a2"), QStringLiteral("l2")}));

        // A destroyed subscription receives nothing further.
        seen.clear();
        { auto scoped = std::move(first); }
        eventBus().fire(MainPageTabSwitchEvent{3});
        QCoreApplication::processEvents();
        QCOMPARE(seen, QStringList{QStringLiteral("l3")});
    }

    void throwingHandlerDoesNotStopOthers() {
        int after = 0;
        auto thrower = eventBus().on<EditorDeleteChapterEvent>(
            [](const EditorDeleteChapterEvent&) { throw std::runtime_error("handler failed"); });
        auto next = eventBus().on<EditorDeleteChapterEvent>([&](const EditorDeleteChapterEvent& e) {
            // A failed comparison leaves only this handler, before the count, so the check on
            // after fails as well.
            QCOMPARE(e.chapterId, QStringLiteral("x"));
            ++after;
        });
        eventBus().fire(EditorDeleteChapterEvent{QStringLiteral("x")});
        eventBus().fire(EditorDeleteChapterEvent{QStringLiteral("x")});
        QCoreApplication::processEvents();
        QCOMPARE(after, 2);
        QFile file(LogUtil::getLogsDirectory() + QLatin1Char('/') +
                   Clock::now().toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(".nlg"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        // One line for each of the two throws. The count covers the whole day's file, so another
        // throwing handler in this run would change it.
        QCOMPARE(QString::fromUtf8(file.readAll()).count(QStringLiteral("[uncaught[1]] time:")), 2);
    }
};

QUILL_TEST_MAIN(TestEventBus)
#include "tst_event_bus.moc"

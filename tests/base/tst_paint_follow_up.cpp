#include "base/paint_follow_up.h"
#include "support/test_env.h"

#include <QCoreApplication>
#include <QEvent>

#include <memory>

namespace {
// Stands for a window's paint: posted at the priority Qt posts it with.
class Painter : public QObject {
public:
    explicit Painter(QStringList* log)
        : log_(log) {}
    void post() { QCoreApplication::postEvent(this, new QEvent(QEvent::User), Qt::LowEventPriority); }

protected:
    void customEvent(QEvent*) override { log_->append(QStringLiteral("paint")); }

private:
    QStringList* log_;
};
} // namespace

class TestPaintFollowUp : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Follow-ups asked for together run once each, in the order asked, after a paint posted later.
    void runAfterThePaintInOrder() {
        QStringList log;
        PaintFollowUp a([&] { log.append(QStringLiteral("a")); });
        PaintFollowUp b([&] { log.append(QStringLiteral("b")); });
        Painter painter(&log);
        b.request();
        a.request();
        b.request(); // already waiting: runs once
        painter.post();
        QCoreApplication::sendPostedEvents();
        QCOMPARE(log, QStringList({"paint", "b", "a"}));
        QVERIFY(!a.isPending() && !b.isPending());
    }

    // Cancelled, run early, or gone before the batch: none of them runs from it.
    void cancelledRunAndDeletedOnesDoNotRunAgain() {
        QStringList log;
        PaintFollowUp cancelled([&] { log.append(QStringLiteral("cancelled")); });
        PaintFollowUp early([&] { log.append(QStringLiteral("early")); });
        auto gone = std::make_unique<PaintFollowUp>([&] { log.append(QStringLiteral("gone")); });
        cancelled.request();
        early.request();
        gone->request();
        cancelled.cancel();
        early.runNow();
        gone.reset();
        QCoreApplication::sendPostedEvents();
        QCOMPARE(log, QStringList({"early"}));
    }

    // Work that deletes a follow-up further on in the same batch, and work that asks for one
    // again: the deleted one never runs, the asked one runs with the next event, after the paint
    // that work caused.
    void workThatDeletesOrAsksAgain() {
        QStringList log;
        Painter painter(&log);
        auto victim = std::make_unique<PaintFollowUp>([&] { log.append(QStringLiteral("victim")); });
        std::unique_ptr<PaintFollowUp> again;
        PaintFollowUp first([&] {
            log.append(QStringLiteral("first"));
            victim.reset();
            painter.post();
            again->request();
        });
        again = std::make_unique<PaintFollowUp>([&] { log.append(QStringLiteral("again")); });
        first.request();
        victim->request();
        QCoreApplication::sendPostedEvents();
        QCOMPARE(log, QStringList({"first"}));
        QCoreApplication::sendPostedEvents();
        QCOMPARE(log, QStringList({"first", "paint", "again"}));
    }
};

QUILL_TEST_MAIN(TestPaintFollowUp)
#include "tst_paint_follow_up.moc"

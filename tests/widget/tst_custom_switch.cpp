#include "settings/hive_util.h"
#include "support/test_env.h"
#include "widget/custom_switch.h"

#include <QTemporaryDir>

namespace {
// Sends a press at x, moves to each later x, and releases at the last one.
void gesture(CustomSwitch& s, const QList<int>& xs) {
    auto send = [&s](QEvent::Type type, int x) {
        const QPointF pos(x, 12);
        QMouseEvent e(type, pos, s.mapToGlobal(pos), Qt::LeftButton,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&s, &e);
    };
    send(QEvent::MouseButtonPress, xs.first());
    for (int i = 1; i < xs.size(); ++i)
        send(QEvent::MouseMove, xs[i]);
    send(QEvent::MouseButtonRelease, xs.last());
}

// A drag from x = 21: the first move past the drag distance is where the drag is recognised; the
// pixels after it count.
QList<int> drag(int dx) {
    const int start = 21;
    const int recognised = start + (dx >= 0 ? 1 : -1) * QApplication::startDragDistance();
    return {start, recognised, recognised + dx};
}
} // namespace

class TestCustomSwitch : public QObject {
    Q_OBJECT

    QTemporaryDir dir;

private Q_SLOTS:
    void initTestCase() {
        QCOMPARE(HiveUtil::initAt(dir.path()), HiveBox::OpenStatus::opened);
        CustomSwitch::setDurations(0, 0);
    }

    // A tap asks once for the opposite value; the thumb moves only when the owner agrees.
    void tap_data() {
        QTest::addColumn<bool>("value");
        QTest::addColumn<bool>("ownerAgrees");
        QTest::addColumn<double>("position");
        QTest::newRow("off, owner keeps") << false << false << 0.0;
        QTest::newRow("off, owner agrees") << false << true << 1.0;
        QTest::newRow("on, owner keeps") << true << false << 1.0;
        QTest::newRow("on, owner agrees") << true << true << 0.0;
    }
    void tap() {
        QFETCH(bool, value);
        QFETCH(bool, ownerAgrees);
        QFETCH(double, position);
        QList<bool> asked;
        CustomSwitch s(value);
        s.setOnChanged([&](bool v) {
            asked << v;
            if (ownerAgrees)
                s.setValue(v);
        });
        s.show();
        QTest::mouseClick(&s, Qt::LeftButton, {}, QPoint(21, 12));
        QCOMPARE(asked, QList<bool>{!value});
        QCOMPARE(s.position(), position);
        QCOMPARE(s.isChecked(), ownerAgrees ? !value : value);
    }

    // A drag decides by the half-way mark where it is let go; a drag that ends on the side it
    // started from calls nothing and the thumb goes back.
    void dragRelease_data() {
        QTest::addColumn<bool>("value");
        QTest::addColumn<bool>("rtl");
        QTest::addColumn<int>("dx");
        QTest::addColumn<QList<bool>>("asked");
        QTest::newRow("off to 0.39") << false << false << 7 << QList<bool>{};
        QTest::newRow("off to 0.5") << false << false << 9 << QList<bool>{true};
        QTest::newRow("off to 0.61") << false << false << 11 << QList<bool>{true};
        QTest::newRow("off past the end") << false << false << 60 << QList<bool>{true};
        QTest::newRow("off, dragged left") << false << false << -30 << QList<bool>{};
        QTest::newRow("on to 0.5") << true << false << -9 << QList<bool>{};
        QTest::newRow("on to 0.44") << true << false << -10 << QList<bool>{false};
        QTest::newRow("rtl: left turns on") << false << true << -11 << QList<bool>{true};
        QTest::newRow("rtl: right stays off") << false << true << 11 << QList<bool>{};
    }
    void dragRelease() {
        QFETCH(bool, value);
        QFETCH(bool, rtl);
        QFETCH(int, dx);
        QFETCH(QList<bool>, asked);
        QList<bool> calls;
        CustomSwitch s(value, [&](bool v) { calls << v; });
        s.setLayoutDirection(rtl ? Qt::RightToLeft : Qt::LeftToRight);
        s.show();
        gesture(s, drag(dx));
        QCOMPARE(calls, asked);
        // The owner kept its value: the thumb is back on that side.
        QCOMPARE(s.position(), value ? 1.0 : 0.0);
    }

    // While dragged the thumb follows the pointer by 1/18 per pixel and stays within the track.
    void dragFollowsAndClamps() {
        CustomSwitch s(false);
        s.show();
        const QList<int> xs = drag(0);
        auto send = [&s](QEvent::Type type, int x) {
            const QPointF pos(x, 12);
            QMouseEvent e(type, pos, s.mapToGlobal(pos), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(&s, &e);
        };
        send(QEvent::MouseButtonPress, xs[0]);
        send(QEvent::MouseMove, xs[1]);
        send(QEvent::MouseMove, xs[1] + 9);
        QCOMPARE(s.position(), 0.5);
        send(QEvent::MouseMove, xs[1] + 100);
        QCOMPARE(s.position(), 1.0);
        send(QEvent::MouseMove, xs[1] - 100);
        QCOMPARE(s.position(), 0.0);
    }

    // Counted from the press, the pixels before the drag was recognised move the thumb too.
    void dragCountedFromPress() {
        CustomSwitch s(false, {}, CustomSwitch::DragStartBehavior::down);
        s.show();
        const int slop = QApplication::startDragDistance();
        auto send = [&s](QEvent::Type type, int x) {
            const QPointF pos(x, 12);
            QMouseEvent e(type, pos, s.mapToGlobal(pos), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(&s, &e);
        };
        send(QEvent::MouseButtonPress, 2);
        send(QEvent::MouseMove, 2 + slop);
        QCOMPARE(s.position(), std::min(1.0, slop / CustomSwitch::travel));
    }

    void trackColour_data() {
        QTest::addColumn<double>("position");
        QTest::addColumn<bool>("dark");
        QTest::addColumn<QRgb>("colour");
        QTest::newRow("light off") << 0.0 << false << QRgb(0x28787880);
        QTest::newRow("light on") << 1.0 << false << QRgb(0xFF34C759);
        QTest::newRow("light half") << 0.5 << false << qRgba(0x56, 0xA0, 0x6D, 0x94);
        QTest::newRow("dark off") << 0.0 << true << QRgb(0x51787880);
        QTest::newRow("dark on") << 1.0 << true << QRgb(0xFF30D158);
        QTest::newRow("dark half") << 0.5 << true << qRgba(0x54, 0xA5, 0x6C, 0xA8);
    }
    void trackColour() {
        QFETCH(double, position);
        QFETCH(bool, dark);
        QFETCH(QRgb, colour);
        QCOMPARE(CustomSwitch::trackColor(position, dark).rgba(), colour);
    }

    // At rest the thumb is a 20-px disc running from 2..22 to 20..40; pressed it stretches by 7.
    void thumbEdges() {
        using Edges = std::pair<double, double>;
        QCOMPARE(CustomSwitch::thumbEdges(0, 0), Edges(2, 22));
        QCOMPARE(CustomSwitch::thumbEdges(1, 0), Edges(20, 40));
        QCOMPARE(CustomSwitch::thumbEdges(0, 1), Edges(2, 29));
        QCOMPARE(CustomSwitch::thumbEdges(1, 1), Edges(13, 40));
    }

    // Assistive technology's toggle asks the owner too and never flips the switch on its own.
    void accessibleToggleAsksOwner() {
        QList<bool> calls;
        CustomSwitch s(false, [&](bool v) { calls << v; });
        s.toggle();
        QCOMPARE(calls, QList<bool>{true});
        QVERIFY(!s.isChecked());
        s.click();
        QCOMPARE(calls, QList<bool>({true, true}));
        QVERIFY(!s.isChecked());
        s.setValue(true);
        QVERIFY(s.isChecked());
    }
};

QUILL_TEST_MAIN(TestCustomSwitch)
#include "tst_custom_switch.moc"

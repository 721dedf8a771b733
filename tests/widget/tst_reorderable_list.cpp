#include "support/test_env.h"
#include "widget/reorderable_list.h"

#include <QScrollBar>
#include <QSignalSpy>

Q_DECLARE_METATYPE(QList<ReorderableList::Move>)

namespace {
// Three columns of 80 x 100 cells, 10 px apart, 10 px in from every side.
ReorderableList::Grid threeColumns(int) {
    ReorderableList::Grid g;
    g.columns = 3;
    g.cell = QSizeF(80, 100);
    g.columnSpacing = 10;
    g.rowSpacing = 10;
    g.margins = QMarginsF(10, 10, 10, 10);
    return g;
}

QStringList names(const ReorderableList& list) {
    QStringList out;
    for (QWidget* w : list.items())
        out << w->objectName();
    return out;
}

QList<QWidget*> makeItems(int n) {
    QList<QWidget*> items;
    for (int i = 0; i < n; ++i) {
        auto* w = new QWidget;
        w->setObjectName(QString::number(i));
        // A child, as real tiles have: presses on it must start drags too.
        auto* inner = new QWidget(w);
        inner->setGeometry(10, 10, 40, 40);
        inner->setObjectName(QStringLiteral("inner"));
        items.append(w);
    }
    return items;
}
} // namespace

class TestReorderableList : public QObject {
    Q_OBJECT

    std::unique_ptr<ReorderableList> list;

    QWidget* canvas() const { return list->widget(); }

    // Presses on `grab` (a point of the item, its own coordinates), moves the pointer in steps to
    // `to` on the canvas and, unless told not to, releases there.
    void drag(QWidget* grab, QPoint at, QPoint to, bool release = true) {
        QTest::mousePress(grab, Qt::LeftButton, {}, at);
        const QPoint from = canvas()->mapFromGlobal(grab->mapToGlobal(at));
        for (int step = 1; step <= 8; ++step) {
            const QPoint p = from + (to - from) * step / 8;
            QTest::mouseMove(grab, grab->mapFromGlobal(canvas()->mapToGlobal(p)));
        }
        if (release)
            QTest::mouseRelease(grab, Qt::LeftButton, {}, grab->mapFromGlobal(canvas()->mapToGlobal(to)));
    }

private Q_SLOTS:
    void initTestCase() { qRegisterMetaType<QList<ReorderableList::Move>>(); }

    void init() {
        list = std::make_unique<ReorderableList>();
        list->setAnimationMs(0);
        list->setGridRule(&threeColumns);
        list->resize(290, 400);
        list->setItems(makeItems(9));
        list->show();
        QVERIFY(QTest::qWaitForWindowExposed(list.get()));
    }
    void cleanup() { list.reset(); }

    void slotAt_data() {
        QTest::addColumn<QPoint>("point");
        QTest::addColumn<int>("slot");
        QTest::newRow("first cell") << QPoint(20, 20) << 0;
        QTest::newRow("gap, nearer the left") << QPoint(93, 20) << 0;
        QTest::newRow("gap, nearer the right") << QPoint(97, 20) << 1;
        QTest::newRow("second row") << QPoint(200, 150) << 5;
        QTest::newRow("left of everything") << QPoint(-50, 130) << 3;
        QTest::newRow("below the last row") << QPoint(200, 900) << 8;
    }
    void slotAt() {
        QFETCH(QPoint, point);
        QFETCH(int, slot);
        QCOMPARE(list->slotAt(point), slot);
        QCOMPARE(list->slotRect(4), QRect(100, 120, 80, 100));
    }

    // The last item dragged to the front: one move, the others shifted on by one, each in its slot.
    void dragLastToFront() {
        QSignalSpy spy(list.get(), &ReorderableList::reordered);
        QWidget* last = list->items().last();
        // The press lands on the tile's child.
        drag(last->findChild<QWidget*>(QStringLiteral("inner")), QPoint(5, 5), QPoint(20, 20));
        QCOMPARE(spy.size(), 1);
        const auto moves = spy.first().first().value<QList<ReorderableList::Move>>();
        QCOMPARE(moves.size(), 1);
        QCOMPARE(moves.first().oldIndex, 8);
        QCOMPARE(moves.first().newIndex, 0);
        QCOMPARE(names(*list), (QStringList{"8", "0", "1", "2", "3", "4", "5", "6", "7"}));
        for (int i = 0; i < list->items().size(); ++i)
            QCOMPARE(list->items()[i]->geometry(), list->slotRect(i));
        QVERIFY(!list->isDragging());
    }

    // A drop where the drag began, and a press without a move, report nothing.
    void noMoveNoReport() {
        QSignalSpy spy(list.get(), &ReorderableList::reordered);
        QWidget* item = list->items()[4];
        QTest::mousePress(item, Qt::LeftButton, {}, QPoint(40, 50));
        QTest::mouseMove(item, QPoint(250, 50));
        QVERIFY(list->isDragging());
        QCOMPARE(list->dragTarget(), 5);
        QTest::mouseMove(item, item->mapFromGlobal(canvas()->mapToGlobal(QPoint(140, 170))));
        QCOMPARE(list->dragTarget(), 4);
        QTest::mouseRelease(item, Qt::LeftButton, {},
                            item->mapFromGlobal(canvas()->mapToGlobal(QPoint(140, 170))));
        QTest::mouseClick(list->items()[2], Qt::LeftButton);
        QCOMPARE(spy.size(), 0);
        QCOMPARE(names(*list), (QStringList{"0", "1", "2", "3", "4", "5", "6", "7", "8"}));
        QCOMPARE(list->items()[4]->geometry(), list->slotRect(4));
    }

    // The move is reported only once the dropped item has settled into its slot.
    void reportsAfterSettle() {
        list->setAnimationMs(40);
        QSignalSpy spy(list.get(), &ReorderableList::reordered);
        drag(list->items()[0], QPoint(40, 50), QPoint(230, 60));
        QCOMPARE(spy.size(), 0);
        QTRY_COMPARE(spy.size(), 1);
        QCOMPARE(names(*list).first(), QStringLiteral("1"));
        QCOMPARE(list->items()[2]->objectName(), QStringLiteral("0"));
        QCOMPARE(list->items()[2]->pos(), list->slotRect(2).topLeft());
    }

    // Held within 80 px of the bottom edge, the list scrolls by itself and the drop lands lower.
    void autoScrollsNearEdge() {
        list->resize(290, 250);
        list->setItems(makeItems(30));
        list->setAutoScrollInterval(5);
        QSignalSpy spy(list.get(), &ReorderableList::reordered);
        QWidget* first = list->items()[0];
        const QPoint nearBottom = canvas()->mapFromGlobal(list->viewport()->mapToGlobal(QPoint(40, 230)));
        drag(first, QPoint(40, 50), nearBottom, false);
        QTRY_VERIFY(list->verticalScrollBar()->value() >= 200);
        // Away from the edge the scrolling stops.
        const QPoint middle = list->viewport()->mapToGlobal(QPoint(40, 120));
        QTest::mouseMove(first, first->mapFromGlobal(middle));
        const int settled = list->verticalScrollBar()->value();
        QTest::qWait(30);
        QCOMPARE(list->verticalScrollBar()->value(), settled);
        QTest::mouseRelease(first, Qt::LeftButton, {}, first->mapFromGlobal(middle));
        QCOMPARE(spy.size(), 1);
        const auto move = spy.first().first().value<QList<ReorderableList::Move>>().first();
        QCOMPARE(move.oldIndex, 0);
        QCOMPARE(move.newIndex, list->slotAt(canvas()->mapFromGlobal(middle)));
        QVERIFY(move.newIndex >= 6);
    }

    // One column makes a plain list.
    void singleColumnList() {
        list->setGridRule([](int width) {
            ReorderableList::Grid g;
            g.cell = QSizeF(width, 30);
            return g;
        });
        list->setItems(makeItems(4));
        QSignalSpy spy(list.get(), &ReorderableList::reordered);
        drag(list->items()[0], QPoint(20, 10), QPoint(20, 75));
        QCOMPARE(names(*list), (QStringList{"1", "2", "0", "3"}));
        QCOMPARE(list->items()[3]->geometry(), QRect(0, 90, list->viewport()->width(), 30));
    }

    // Keyed rows: the owner is asked once per row the pointer comes onto and keeps the order; a
    // refused row is not asked again while the pointer stays on it; only the handle starts a drag;
    // the release reports the dragged key after the settle, whether anything moved or not.
    void keyedRowsAskTheOwner() {
        list->setAnimationMs(30);
        list->setGridRule([](int width) {
            ReorderableList::Grid g;
            g.cell = QSizeF(width, 30);
            return g;
        });
        QStringList order{"a", "b", "c", "d"};
        QStringList asked;
        ReorderableList* l = list.get();
        list->setKeyedRows(
            [](const QString& key) {
                auto* w = new QWidget;
                w->setObjectName(key);
                return w;
            },
            [&](const QString& dragged, const QString& target) {
                asked << dragged + ">" + target;
                if (target == QLatin1String("c"))
                    return false;
                order.move(order.indexOf(dragged), order.indexOf(target));
                l->setKeys(order);
                return true;
            },
            [](const QString&, QPoint pos) { return pos.x() >= 200; });
        list->setKeys(order);
        QWidget* a = list->row(QStringLiteral("a"));
        QSignalSpy done(list.get(), &ReorderableList::reorderDone);

        // Beside the handle: no drag, the row keeps its press.
        QTest::mousePress(a, Qt::LeftButton, {}, QPoint(20, 10));
        QTest::mouseMove(a, QPoint(20, 80));
        QVERIFY(!list->isDragging());
        QTest::mouseRelease(a, Qt::LeftButton, {}, QPoint(20, 80));

        QTest::mousePress(a, Qt::LeftButton, {}, QPoint(250, 10));
        for (int y = 10; y <= 75; y += 5)
            QTest::mouseMove(a, a->mapFromGlobal(canvas()->mapToGlobal(QPoint(250, y))));
        QVERIFY(list->isDragging());
        QCOMPARE(asked, (QStringList{"a>b", "a>c"}));
        QCOMPARE(list->keys(), (QStringList{"b", "a", "c", "d"}));
        QCOMPARE(list->draggedKey(), QStringLiteral("a"));
        QCOMPARE(list->row(QStringLiteral("a")), a);
        QTRY_COMPARE(list->row(QStringLiteral("b"))->pos(), list->slotRect(0).topLeft());
        QTest::mouseRelease(a, Qt::LeftButton, {}, a->mapFromGlobal(canvas()->mapToGlobal(QPoint(250, 75))));
        QCOMPARE(done.size(), 0);
        QTRY_COMPARE(done.size(), 1);
        QCOMPARE(done.first().first().toString(), QStringLiteral("a"));
        QCOMPARE(a->pos(), list->slotRect(1).topLeft());
        QVERIFY(!list->isDragging());
    }
};

QUILL_TEST_MAIN(TestReorderableList)
#include "tst_reorderable_list.moc"

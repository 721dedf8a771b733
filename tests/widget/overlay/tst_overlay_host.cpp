/*
 * Drives a real, shown host window through its layers: toasts, the loading layer, dialogs and
 * popups attached to a widget. Each test starts with a fresh host over a page button that counts
 * its clicks, opens layers directly or through HUDUtil, then clicks, presses Escape, closes or
 * changes route and checks what is still open. The settings are shared between tests, so they are
 * set up again around each one, and animations are off unless a test needs a fade to act in.
 */
#include "base/clock.h"
#include "support/test_env.h"
#include "widget/overlay/overlay_host.h"
#include "widget/overlay/overlay_settings.h"
#include "widget/overlay/toast_queue.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QWindow>

namespace {
QWidget* box(int w, int h) {
    auto* b = new QWidget;
    // Fixed, so that a test can work out which points of the window lie inside the box.
    b->setFixedSize(w, h);
    return b;
}

// Clicks through the window, so that the click lands on whatever is on top at that point.
void windowClick(QWidget* top, QPoint pos) {
    // windowHandle() is null until the native window exists, so this works only after init() has
    // shown the host.
    QTest::mouseClick(top->windowHandle(), Qt::LeftButton, {}, pos);
}
} // namespace

class TestOverlayHost : public QObject {
    Q_OBJECT

    std::unique_ptr<OverlayHost> host;
    QPushButton* page = nullptr;
    // Stays 0 as long as the layers above swallow the clicks; a test reads it to tell whether a
    // click got through to the page.
    int pageClicks = 0;

private Q_SLOTS:
    // QtTest runs this before every test function and again for every data row, so rows do not see
    // each other's layers.
    void init() {
        OverlaySettings::init();
        // With no fade, a test can ask isOpen() right after the click or key that closes a layer.
        // Tests about fading set their own time afterwards.
        OverlaySettings::current().animationMs = 0;
        host = std::make_unique<OverlayHost>();
        page = new QPushButton(QStringLiteral("page"));
        pageClicks = 0;
        connect(page, &QPushButton::clicked, this, [this] { ++pageClicks; });
        host->setContent(page);
        host->resize(800, 600);
        host->show();
        QVERIFY(QTest::qWaitForWindowExposed(host.get()));
    }
    void cleanup() {
        // Several tests make the host the presenter, so it is taken out before the host is
        // destroyed; otherwise HUDUtil would be left with a dangling pointer.
        HUDUtil::setPresenter(nullptr);
        host.reset();
        OverlaySettings::init();
    }

    void toastQueueShowsOneAtATime() {
        auto& s = OverlaySettings::current();
        s.animationMs = 10;
        s.toastDisplayMs = 60;
        s.toastGapMs = 40;
        QElapsedTimer clock;
        clock.start();
        QList<QPair<QString, qint64>> shown, gone;
        connect(host.get(), &OverlayHost::toastShown, this, [&](const QString& m) {
            shown.append({m, clock.elapsed()});
        });
        connect(host.get(), &OverlayHost::toastGone, this, [&](const QString& m) {
            gone.append({m, clock.elapsed()});
        });
        host->showToast(QStringLiteral("一"));
        host->showToast(QStringLiteral("二"));
        host->showToast(QStringLiteral("三"));
        // The first toast is up as soon as showToast() returns; the other two wait their turn.
        QCOMPARE(host->visibleToast(), QStringLiteral("一"));
        // Three toasts of about 80 ms with two gaps of 40 ms take some 320 ms, so the limit leaves
        // ample room for a slow machine.
        QTRY_COMPARE_WITH_TIMEOUT(gone.size(), 3, 3000);
        QCOMPARE(shown.size(), 3);
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(shown[i].first, gone[i].first);
            // The display time of 60 ms does not include the fades: with 10 ms in and 10 ms out, a
            // toast lasts at least 80 ms from shown to gone.
            QVERIFY2(gone[i].second - shown[i].second >= 60 + 2 * 10, "shown for its whole time");
            if (i > 0)
                QVERIFY2(shown[i].second - gone[i - 1].second >= 40, "gap after the previous one");
        }
        QCOMPARE(host->visibleToast(), QString());
    }

    // What the server pushes cannot bury the author's toasts: a flood leaves a few waiting at most,
    // a text already waiting is not queued again, the same pushed text waits out its interval, and
    // a toast the author caused goes ahead of all the pushed ones.
    void toastFloodStaysBounded_data() {
        QTest::addColumn<QStringList>("pushed");
        QTest::addColumn<QString>("current");
        QTest::addColumn<QStringList>("waiting"); // after the author's "刷新成功"
        const QString urge = QStringLiteral("有人提醒您开始拼字");
        QStringList urges;
        // The first urge is on screen and the other 9,999 add nothing to the queue, so only the
        // author's toast waits.
        for (int i = 0; i < 10'000; ++i)
            urges << urge;
        QTest::newRow("ten thousand urges") << urges << urge << QStringList{"刷新成功"};
        QStringList refusals;
        // Twenty rounds of 17 different texts: the first is shown, the next three wait and the
        // rest are dropped, since three pushed texts is as many as the queue holds here.
        for (int i = 0; i < 340; ++i)
            refusals << QStringLiteral("拒绝%1").arg(i % 17);
        QTest::newRow("refusals cycling through seventeen texts")
            << refusals << "拒绝0" << QStringList{"刷新成功", "拒绝1", "拒绝2", "拒绝3"};
        // The text is already waiting as a pushed one when the author causes it. It moves to the
        // front and is not listed twice.
        QTest::newRow("a pushed text the author then causes")
            << QStringList{"甲", "乙", "刷新成功"} << "甲" << QStringList{"刷新成功", "乙"};
    }
    void toastFloodStaysBounded() {
        QFETCH(QStringList, pushed);
        QFETCH(QString, current);
        QFETCH(QStringList, waiting);
        // A minute on screen keeps the first toast up through all the checks, so nothing leaves
        // the queue meanwhile.
        OverlaySettings::current().toastDisplayMs = 60'000;
        HUDUtil::setPresenter(host.get());
        for (const QString& text : pushed)
            HUDUtil::showServerToast(text);
        HUDUtil::showToast(QStringLiteral("刷新成功"));
        // The repeat must not add a second entry: each row expects this text once. It also does
        // not interrupt the toast on screen.
        HUDUtil::showToast(QStringLiteral("刷新成功"));
        QCOMPARE(host->visibleToast(), current);
        QCOMPARE(host->pendingToasts(), waiting);
    }

    // A pushed text (the urge to start) is toasted once in its interval, however often it comes.
    void pushedTextOnceInItsInterval() {
        // The repeat interval is measured on this clock, which the test moves by hand. Display and
        // gap still run in real time, as the wait for the first toast to go shows.
        ManualClock clock;
        auto& s = OverlaySettings::current();
        s.toastDisplayMs = 20;
        s.toastGapMs = 10;
        QStringList shown;
        int gone = 0;
        connect(host.get(), &OverlayHost::toastShown, this, [&](const QString& m) { shown << m; });
        connect(host.get(), &OverlayHost::toastGone, this, [&] { ++gone; });
        const QString urge = QStringLiteral("有人提醒您开始拼字");
        host->showServerToast(urge);
        QTRY_COMPARE(gone, 1);
        host->showServerToast(urge);
        QCOMPARE(host->pendingToasts(), QStringList{});
        QCOMPARE(host->visibleToast(), QString());
        // One millisecond short of the interval the text is still refused. The next step reaches
        // it exactly, and that is enough. The refused pushes in between did not start the interval
        // anew, or the last one would be refused too.
        clock.advance(ToastQueue::serverRepeatMs - 1);
        host->showServerToast(urge);
        QCOMPARE(host->visibleToast(), QString());
        clock.advance(1);
        host->showServerToast(urge);
        QTRY_COMPARE(shown, (QStringList{urge, urge}));
    }

    void toastClosesLoadingFirst() {
        HUDUtil::setPresenter(host.get());
        HUDUtil::showLoading();
        QVERIFY(host->isLoadingVisible());
        QCOMPARE(host->loadingText(), QStringLiteral("加载中"));
        // A second call while the layer is up changes its text instead of stacking another layer,
        // so the single toast below is enough to clear it.
        HUDUtil::showLoading(QStringLiteral("清理中")); // one layer, new text
        QCOMPARE(host->loadingText(), QStringLiteral("清理中"));
        HUDUtil::showToast(QStringLiteral("完成"));
        QVERIFY(!host->isLoadingVisible());
        QCOMPARE(host->visibleToast(), QStringLiteral("完成"));
    }

    void loadingBlocksInputAndDismissKeepsDialogs() {
        auto* dialog = box(200, 100);
        const auto id = host->showDialog(dialog);
        host->showLoading(QStringLiteral("加载中"));
        windowClick(host.get(), QPoint(5, 5)); // on the loading mask, over the dialog's mask
        QVERIFY(host->isOpen(id));
        // dismiss() concerns the loading layer alone: the first call removes it, and the second
        // finds none and must not fall through to the dialog.
        host->dismiss();
        QVERIFY(!host->isLoadingVisible());
        QVERIFY(host->isOpen(id));
        host->dismiss(); // nothing showing: nothing happens
        QVERIFY(host->isOpen(id));
    }

    void maskAndBack_data() {
        QTest::addColumn<bool>("clickMaskDismiss");
        QTest::addColumn<bool>("backDismiss");
        QTest::newRow("both") << true << true;
        QTest::newRow("back only") << false << true;
        QTest::newRow("neither") << false << false;
    }
    void maskAndBack() {
        QFETCH(bool, clickMaskDismiss);
        QFETCH(bool, backDismiss);
        DialogOptions o;
        o.clickMaskDismiss = clickMaskDismiss;
        o.backDismiss = backDismiss;
        auto id = host->showDialog(box(200, 100), o);
        // A 200 by 100 body centred in the 800 by 600 window covers x 300 to 500 and y 250 to 350,
        // so this point is its middle and (5, 5) is on the mask.
        windowClick(host.get(), QPoint(400, 300)); // inside the body: never closes
        QVERIFY(host->isOpen(id));
        windowClick(host.get(), QPoint(5, 5));
        QCOMPARE(host->isOpen(id), !clickMaskDismiss);
        // The mask keeps the click from the page whether or not it closes the dialog.
        QCOMPARE(pageClicks, 0);
        // If the click closed the dialog, Escape needs a new one to act on, and id must follow it:
        // the old id would read as closed whatever Escape did.
        if (!host->isOpen(id))
            id = host->showDialog(box(200, 100), o);
        QTest::keyClick(host.get(), Qt::Key_Escape);
        QCOMPARE(host->isOpen(id), !backDismiss);
    }

    // The keyboard goes back to where it was when a layer opened once that layer leaves, so
    // typing goes on in the page; a close callback that moves the keyboard elsewhere keeps its
    // choice.
    void keyboardReturnsWhenALayerCloses_data() {
        QTest::addColumn<bool>("withLoading");
        QTest::addColumn<bool>("callbackTakesFocus");
        QTest::newRow("one dialog") << false << false;
        QTest::newRow("dialog and loading") << true << false;
        QTest::newRow("callback chooses") << false << true;
    }
    void keyboardReturnsWhenALayerCloses() {
        QFETCH(bool, withLoading);
        QFETCH(bool, callbackTakesFocus);
        auto* other = new QPushButton(QStringLiteral("other"), host.get());
        other->move(0, 0);
        other->show();
        // focusWidget() reports a widget only while one of the application's windows is active, so
        // the test waits for that before placing the focus.
        host->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(host.get()));
        page->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), page);

        auto* field = new QLineEdit;
        auto* body = new QWidget;
        body->setFixedSize(200, 100);
        field->setParent(body);
        const auto id = host->showDialog(body);
        field->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), field);
        if (withLoading)
            host->showLoading(QStringLiteral("加载中"));

        if (withLoading) {
            // Loading opened while the field had the keyboard, so its leaving must not send the
            // focus all the way back to the page under an open dialog.
            host->dismiss();
            QVERIFY(QApplication::focusWidget() != page); // the dialog is still open
        }
        host->closeEntry(id, [&] {
            // When the callback sets the focus, the host's own return to the page must not
            // override it afterwards.
            if (callbackTakesFocus)
                other->setFocus();
        });
        QTRY_VERIFY(!host->isOpen(id));
        QTRY_COMPARE(QApplication::focusWidget(), callbackTakesFocus ? static_cast<QWidget*>(other) : page);
    }

    void penetrateLetsThePageBeClicked() {
        DialogOptions o;
        o.maskColor = Qt::transparent;
        // Without an alignment the host leaves the widget where move() put it, which the geometry
        // check below confirms.
        o.alignment = {};
        o.permanent = true;
        o.usePenetrate = true;
        o.tag = QStringLiteral("spellingGlobalEntry");
        auto* floating = box(60, 60);
        floating->move(700, 500);
        const auto id = host->showDialog(floating, o);
        // Well outside the 60 by 60 box at (700, 500), so the click meets only the mask and has to
        // pass through to the page.
        windowClick(host.get(), QPoint(100, 100));
        QCOMPARE(pageClicks, 1);
        QCOMPARE(floating->geometry(), QRect(700, 500, 60, 60));
        // A permanent entry ignores back, untagged close and page changes; its tag closes it.
        QTest::keyClick(host.get(), Qt::Key_Escape);
        // close() is a coroutine; waitFor() runs the event loop until it has finished, so the
        // result can be checked on the next line.
        QCoro::waitFor(host->close()); // nothing else open: nothing to close
        host->removeRoute(0);
        QVERIFY(host->isOpen(id));
        QCoro::waitFor(host->close(QStringLiteral("spellingGlobalEntry")));
        QVERIFY(!host->isOpen(id));
    }

    void keepSingleReplaces() {
        DialogOptions single;
        single.keepSingle = true;
        // A QPointer turns null if the replaced box is deleted, so the later closeThen() is not
        // handed a dangling pointer.
        QPointer<QWidget> first = box(200, 100);
        bool firstCalled = false;
        const auto a = host->showDialog(first, single);
        host->showDialog(box(150, 80)); // an ordinary dialog is not of the kind
        // The kind is made of keepSingle and the tag. This one replaces the first although an
        // ordinary dialog lies above it, leaving two: the ordinary one and this.
        const auto b = host->showDialog(box(220, 120), single);
        QVERIFY(!host->isOpen(a));
        QVERIFY(host->isOpen(b));
        QCOMPARE(host->dialogCount(), 2);
        host->closeThen(first, [&] { firstCalled = true; }); // the replaced one is gone
        QVERIFY(!firstCalled);
        // Another kind (a tag) stays beside it.
        single.tag = QStringLiteral("roomDialog");
        host->showDialog(box(100, 100), single);
        QVERIFY(host->isOpen(b));
    }

    void closeThenRunsAfterTheDialogLeft() {
        OverlaySettings::current().animationMs = 30;
        auto* body = box(200, 100);
        const auto id = host->showDialog(body);
        int calls = 0;
        bool goneAtCall = false;
        QWidget* second = nullptr;
        host->closeThen(body, [&] {
            ++calls;
            // The entry must already be out of the host's books when the callback runs, so that
            // the callback can open the next dialog as if none had been there.
            goneAtCall = !host->isOpen(id) && host->dialogCount() == 0;
            second = box(100, 100);
            host->showDialog(second); // a dialog opened by the callback
        });
        // The first call has already begun the close, so this callback is dropped: had it run as
        // well, calls would end at 2.
        host->closeThen(body, [&] { ++calls; }); // second click while fading
        QCOMPARE(calls, 0);
        QTRY_COMPARE(calls, 1);
        QVERIFY(goneAtCall);
        QCOMPARE(host->topDialogContent(), second);
        QTRY_VERIFY(second->isVisible());
        // The second dialog's own close ends after the first one's fade: the click during that
        // fade has had its moment by then.
        int secondClosed = 0;
        host->closeThen(second, [&] { ++secondClosed; });
        QTRY_COMPARE(secondClosed, 1);
        QCOMPARE(calls, 1);
    }

    void closeWithoutTagTakesTheTopMost() {
        const auto under = host->showDialog(box(300, 200));
        // An attached popup counts as a layer like a dialog, so the untagged close takes it and
        // spares the dialog. Loading, shown later, is likewise taken first.
        const auto top = host->showAttached(box(80, 40), page);
        QCoro::waitFor(host->close());
        QVERIFY(!host->isOpen(top));
        QVERIFY(host->isOpen(under));
        host->showLoading(QStringLiteral("加载中"));
        QCoro::waitFor(host->close());
        QVERIFY(!host->isLoadingVisible());
        QVERIFY(host->isOpen(under));
    }

    void pageBinding() {
        // A layer belongs to the route current when it opens: the first dialog to 1, the second
        // dialog and loading to 2. The useSystem dialog is tied to neither and outlives the
        // removal.
        host->setCurrentRoute(1);
        const auto overMain = host->showDialog(box(100, 100));
        host->setCurrentRoute(2);
        bool called = false;
        auto* body = box(100, 100);
        const auto overEditor = host->showDialog(body);
        DialogOptions asRoute;
        asRoute.useSystem = true;
        const auto systemDialog = host->showDialog(box(100, 100), asRoute);
        host->showLoading(QStringLiteral("加载中"));
        // Set only now, so that the close started next is still fading when its route is removed.
        // The removal ends the entry at once and drops its callback.
        OverlaySettings::current().animationMs = 30;
        host->closeThen(body, [&] { called = true; }); // fading when the page goes
        host->removeRoute(2);
        host->setCurrentRoute(1);
        QVERIFY(!host->isOpen(overEditor));
        QVERIFY(!host->isLoadingVisible());
        QVERIFY(host->isOpen(overMain));
        QVERIFY(host->isOpen(systemDialog));
        // Twice the fade time: a callback still pending would have run by now.
        QTest::qWait(60);
        QVERIFY(!called);
    }

    void attachedPlacement_data() {
        QTest::addColumn<QRect>("target");
        QTest::addColumn<QPoint>("anchor");
        QTest::addColumn<QSize>("popup");
        QTest::addColumn<QPoint>("expected");
        // The popup is centred on the target's width and put below its height: x = 100 + 40/2 -
        // 100/2 = 70, y = 50 + 20 = 70.
        QTest::newRow("centred under")
            << QRect(100, 50, 40, 20) << QPoint(100, 50) << QSize(100, 60) << QPoint(70, 70);
        // Centring gives 0 + 10 - 50 = -40, which is raised to 0. On the right it gives 780 + 10 -
        // 50 = 740, lowered to 800 - 100 = 700 so that the popup ends at the window's edge.
        QTest::newRow("clamped left")
            << QRect(0, 10, 20, 20) << QPoint(0, 10) << QSize(100, 60) << QPoint(0, 30);
        QTest::newRow("clamped right")
            << QRect(780, 10, 20, 20) << QPoint(780, 10) << QSize(100, 60) << QPoint(700, 30);
        // The position comes from the anchor and only the size from the target: y = 10 + 20 = 30,
        // where the target's own top would give 70.
        QTest::newRow("anchor moved")
            << QRect(100, 50, 40, 20) << QPoint(100, 10) << QSize(40, 10) << QPoint(100, 30);
        // An empty rectangle has no width or height, so x = 0 - 20 is clamped to 0 and y stays at
        // the anchor.
        QTest::newRow("no target") << QRect() << QPoint(0, 0) << QSize(40, 10) << QPoint(0, 0);
    }
    void attachedPlacement() {
        QFETCH(QRect, target);
        QFETCH(QPoint, anchor);
        QFETCH(QSize, popup);
        QFETCH(QPoint, expected);
        QCOMPARE(OverlayHost::attachedPosition(target, anchor, popup, 800), expected);
    }

    void attachedSitsUnderItsTarget() {
        // The page fills the window from its corner, so the target's position in the page is also
        // its position in the host.
        page->setGeometry(0, 0, 800, 600);
        auto* target = new QWidget(page);
        target->setGeometry(300, 100, 40, 20);
        target->show();
        auto* popup = box(100, 50);
        host->showAttached(popup, target);
        // x = 300 + 20 - 50 = 270 and y = 100 + 20 = 120: the rule of attachedPosition(), here on
        // real widgets.
        QCOMPARE(popup->geometry(), QRect(270, 120, 100, 50));
        // A click beside the popup closes it and is used up by that: the page beneath counts
        // nothing.
        windowClick(host.get(), QPoint(5, 590));
        QCOMPARE(host->dialogCount(), 0);
        QCOMPARE(pageClicks, 0);
    }
};

QUILL_TEST_MAIN(TestOverlayHost)
#include "tst_overlay_host.moc"

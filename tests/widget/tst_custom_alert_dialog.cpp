/*
 * Shows alert dialogs on an overlay host and checks how they close, which callback runs and when,
 * and how their content is measured and painted. alert() builds a dialog whose callbacks append
 * "name:button" to a shared log, and the tests compare that log as a whole, so an extra or missing
 * call fails as surely as a wrong one. init() opens a fresh host and empties the log before each
 * run. Further tests cover replacement of one alert by the next, binding to a page route, and a
 * theme change while a card is open.
 */
#include "appearance/theme_util.h"
#include "settings/hive_util.h"
#include "support/dialog_host.h"
#include "support/test_env.h"
#include "widget/custom_alert_dialog.h"
#include "widget/dialog_card.h"
#include "widget/overlay/overlay_host.h"
#include "widget/overlay/overlay_settings.h"

#include <QLayout>
#include <QWindow>

class TestCustomAlertDialog : public QObject {
    Q_OBJECT

    std::unique_ptr<OverlayHost> host;
    QStringList calls;

    // The name is captured by value, so each dialog's log entries stay its own when two alerts are
    // shown in one test.
    CustomAlertDialog alert(bool dismissible = false, const QString& name = QStringLiteral("a")) {
        CustomAlertDialog d;
        d.content = QStringLiteral("确定要删除吗？");
        d.cancelCallback = [this, name] { calls << name + QStringLiteral(":cancel"); };
        d.confirmCallback = [this, name] { calls << name + QStringLiteral(":confirm"); };
        d.dismissible = dismissible;
        return d;
    }
    DialogCard* topCard() const { return quill_test::topDialogCard(*host); }

private Q_SLOTS:
    void init() {
        host = quill_test::openDialogHost(QStringLiteral("alert_hive"));
        QVERIFY(host);
        calls.clear();
    }
    // The host and its widgets go first; the settings store is closed only after that.
    void cleanup() {
        host.reset();
        HiveUtil::close();
    }

    void dismissal_data() {
        QTest::addColumn<bool>("dismissible");
        QTest::addColumn<QString>("action");
        QTest::addColumn<bool>("closed");
        QTest::addColumn<QString>("callback");
        // Two modes by five actions give ten rows. The mode decides only the mask and Esc rows;
        // the cross and both buttons close the card either way, and the cross runs no callback.
        for (bool dismissible : {true, false}) {
            const char* d = dismissible ? "dismissible" : "fixed";
            QTest::addRow("%s mask", d) << dismissible << "mask" << dismissible << "";
            QTest::addRow("%s esc", d) << dismissible << "esc" << dismissible << "";
            QTest::addRow("%s cross", d) << dismissible << "cross" << true << "";
            QTest::addRow("%s cancel", d) << dismissible << "cancel" << true << "a:cancel";
            QTest::addRow("%s confirm", d) << dismissible << "confirm" << true << "a:confirm";
        }
    }
    void dismissal() {
        QFETCH(bool, dismissible);
        QFETCH(QString, action);
        QFETCH(bool, closed);
        QFETCH(QString, callback);
        const auto id = alert(dismissible).show(*host);
        DialogCard* card = topCard();
        QVERIFY(card);
        if (action == QLatin1String("mask"))
            QTest::mouseClick(host->windowHandle(), Qt::LeftButton, {}, QPoint(5, 5));
        else if (action == QLatin1String("esc"))
            QTest::keyClick(host.get(), Qt::Key_Escape);
        else if (action == QLatin1String("cross"))
            QTest::mouseClick(card->closeCross(), Qt::LeftButton);
        else
            QTest::mouseClick(quill_test::dialogButton(card, action == QLatin1String("cancel")
                                                                 ? DialogButton::Kind::cancel
                                                                 : DialogButton::Kind::confirm),
                              Qt::LeftButton);
        // Compared without waiting, so the card must be closed and the callback done by the time
        // the click returns. callbackRunsAfterTheCardLeft() covers the animated case.
        QCOMPARE(!host->isOpen(id), closed);
        // An empty string in the table means no call at all, hence an empty list and not a list
        // holding one empty entry.
        QCOMPARE(calls, callback.isEmpty() ? QStringList() : QStringList{callback});
    }

    void callbackRunsAfterTheCardLeft() {
        // The fade has to last long enough for the second click below to land on a card that is
        // already closing.
        OverlaySettings::current().animationMs = 30;
        CustomAlertDialog first = alert();
        bool cardGone = false;
        first.confirmCallback = [&] {
            calls << QStringLiteral("first:confirm");
            // Read inside the callback: the old card must already be off the host, so that a
            // dialog opened from here is not mixed up with it.
            cardGone = host->dialogCount() == 0;
            alert(false, QStringLiteral("second")).show(*host);
        };
        const auto id = first.show(*host);
        DialogButton* confirm = quill_test::dialogButton(topCard(), DialogButton::Kind::confirm);
        QTest::mouseClick(confirm, Qt::LeftButton);
        QTest::mouseClick(confirm, Qt::LeftButton); // while it fades: nothing more
        // The clicks have returned, but the callback must wait for the fade to end.
        QVERIFY(calls.isEmpty());
        QTRY_COMPARE(calls, QStringList{"first:confirm"});
        QVERIFY(cardGone);
        QVERIFY(!host->isOpen(id));
        // The one dialog counted is the second alert, opened by the first one's callback.
        QCOMPARE(host->dialogCount(), 1);
        QTRY_VERIFY(topCard() && topCard()->isVisible());
        // Waits longer than the 30 ms fade, so that a late callback from the second click would
        // show up in the log.
        QTest::qWait(50);
        QCOMPARE(calls, QStringList{"first:confirm"});
    }

    void hideCancelKeepsConfirmAtTheRight() {
        CustomAlertDialog d = alert();
        d.hideCancel = true;
        d.show(*host);
        DialogCard* card = topCard();
        // Forces the layout to run now, so the geometry read below is final.
        card->layout()->activate();
        // findChildren() also returns hidden widgets, so a count of 1 means the cancel button does
        // not exist, not merely that it is invisible.
        QCOMPARE(card->findChildren<DialogButton*>().size(), 1);
        DialogButton* confirm = quill_test::dialogButton(card, DialogButton::Kind::confirm);
        QCOMPARE(confirm->size(), QSize(76, 30));
        QCOMPARE(card->cardRect().right() - confirm->geometry().right(), 20);
        // The widget is wider than the card it paints, by one shadow margin on each side.
        QVERIFY(card->width() <= DialogCard::maxWidth + 2 * DialogCard::shadowMargin);
    }

    // A second alert takes the place of the first. The replaced one runs neither callback, so only
    // b's confirm is logged.
    void keepSingle() {
        alert(false, QStringLiteral("a")).show(*host);
        alert(false, QStringLiteral("b")).show(*host);
        QCOMPARE(host->dialogCount(), 1);
        QTest::mouseClick(quill_test::dialogButton(topCard(), DialogButton::Kind::confirm), Qt::LeftButton);
        QCOMPARE(calls, QStringList{"b:confirm"});
        QCOMPARE(host->dialogCount(), 0);
    }

    // An overlay belongs to the route that is current when it is shown. Removing route 2 therefore
    // takes its alert and loading mask away without a callback, while the dialog shown on route 1
    // stays open.
    void pageBinding() {
        host->setCurrentRoute(1);
        const auto overMain = host->showDialog(new QWidget);
        host->setCurrentRoute(2);
        const auto overEditor = alert(false, QStringLiteral("editor")).show(*host);
        host->showLoading(QStringLiteral("加载中"));
        host->removeRoute(2);
        host->setCurrentRoute(1);
        QVERIFY(host->isOpen(overMain));
        QVERIFY(!host->isOpen(overEditor));
        QVERIFY(!host->isLoadingVisible());
        QVERIFY(calls.isEmpty());
    }

    void contentHeight_data() {
        QTest::addColumn<QString>("content");
        QTest::addColumn<int>("height");
        QTest::addColumn<int>("lines");
        QTest::newRow("empty") << QString() << 0 << 0;
        QTest::newRow("one line") << QStringLiteral("确定要退出登录吗？") << 21 << 1;
        QStringList fifteen;
        for (int i = 1; i <= 15; ++i)
            fifteen << QStringLiteral("第%1行").arg(i);
        // The height grows by 21 a line and stops at ten: 15 lines are cut to 10, and 10 × 21 =
        // 210.
        QTest::newRow("fifteen lines") << fifteen.join(QLatin1Char('\n')) << 210 << 10;
        // Has no line breaks, so the limit must count wrapped lines and not only those split by
        // newlines.
        QTest::newRow("long paragraph") << QString(400, QChar(0x5B57)) << 210 << 10;
    }
    void contentHeight() {
        QFETCH(QString, content);
        QFETCH(int, height);
        QFETCH(int, lines);
        const auto layout = CustomAlertDialog::layoutContent(content);
        QCOMPARE(layout.height, height);
        QCOMPARE(layout.lines.size(), lines);
        // In this table ten lines always means that text was cut, which the ellipsis must show. A
        // row with exactly ten full lines would need a different condition.
        if (lines == 10)
            QVERIFY(layout.lines.last().endsWith(QStringLiteral("…")));
        else
            for (const QString& line : layout.lines)
                QVERIFY(!line.endsWith(QStringLiteral("…")));
    }

    void cardFollowsTheThemeWithoutReopening() {
        alert().show(*host);
        DialogCard* card = topCard();
        // A point 4 px inside the card's left edge at half height, where the card's own background
        // is read.
        const QPoint probe(card->cardRect().left() + 4, card->cardRect().center().y());
        QCOMPARE(card->grab().toImage().pixel(probe), QRgb(0xFFFFFFFF));
        QCoro::waitFor(ThemeUtil::switchThemeMode());
        // The same card pointer is grabbed again, so the new colour must come from a repaint and
        // not from a new card.
        QCOMPARE(card->grab().toImage().pixel(probe), QRgb(0xFF292C33));
        // Switches the mode back, so that later tests start from the same theme.
        QCoro::waitFor(ThemeUtil::switchThemeMode());
    }
};

QUILL_TEST_MAIN(TestCustomAlertDialog)
#include "tst_custom_alert_dialog.moc"

/*
 * Tests a text-field dialog, a drop-down, a single-choice dialog and a popover menu. The rules for
 * filtering text and placing lists are pure functions, checked through data tables with small
 * worked sizes. The shown controls are then driven with clicks and keys on an overlay host that is
 * made anew for each test. A callback typically notes the host's dialog count when it runs, which
 * proves the shared order: the control closes first and calls back afterwards. Closing takes time,
 * so results are polled, and a click meant for a lower dialog has to wait until the one above has
 * gone.
 */
#include "appearance/theme_util.h"
#include "settings/hive_util.h"
#include "support/dialog_host.h"
#include "support/recording_hud.h"
#include "support/test_env.h"
#include "widget/custom_popover_menu.h"
#include "widget/dialog_card.h"
#include "widget/dropdown_dialog.h"
#include "widget/mouse_hover.h"
#include "widget/overlay/overlay_host.h"
#include "widget/popup_card.h"
#include "widget/single_field_dialog.h"
#include "widget/single_selection_dialog.h"
#include "widget/themed_label.h"

#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QWindow>

using KeyboardType = SingleFieldDialog::KeyboardType;
// The table for the field filter has a column of this type, and Qt Test stores its columns through
// the metatype system.
Q_DECLARE_METATYPE(KeyboardType)

// The one-field dialog, the drop-down with the single-choice dialog, and the popover menu: their
// filters, their placement rules and when their callbacks run.
class TestPickControls : public QObject {
    Q_OBJECT

    std::unique_ptr<OverlayHost> host;

    // Looks the card up on each call, so after a second dialog opens it gives the newer one. Keep
    // the pointer when the lower card is needed later.
    DialogCard* topCard() const { return quill_test::topDialogCard(*host); }
    // A null point stands for the widget's centre, so (0, 0) itself cannot be asked for. A null
    // widget is recorded as a failure here, but the check leaves just this helper and the caller
    // goes on.
    void click(QWidget* w, QPoint at = {}) {
        QVERIFY(w);
        QTest::mouseClick(w, Qt::LeftButton, {}, at.isNull() ? w->rect().center() : at);
    }
    // Sends the click to the window, so Qt picks the widget under the point. That is how the tests
    // reach the mask and the space outside a popup.
    void clickWindow(QPoint at) { QTest::mouseClick(host->windowHandle(), Qt::LeftButton, {}, at); }
    // The marker text keeps a missing counter apart from one that is there but empty.
    QString counterText(QWidget* root) const {
        auto* counter = root->findChild<ThemedLabel*>(QStringLiteral("counter"));
        return counter ? counter->text() : QStringLiteral("<none>");
    }
    // Finds a row by its accessible name, and only in the topmost dialog, so a lower dialog with
    // the same words cannot match. Gives null when there is none, which click reports as a
    // failure.
    MouseHover* row(const QString& text) const {
        for (auto* w : host->topDialogContent()->findChildren<MouseHover*>())
            if (w->accessibleName() == text)
                return w;
        return nullptr;
    }

private Q_SLOTS:
    void init() {
        host = quill_test::openDialogHost(QStringLiteral("pick_hive"));
        QVERIFY(host);
    }
    void cleanup() {
        // The host and its widgets go first, while the settings store is still open, so no widget
        // outlives the store.
        host.reset();
        HiveUtil::close();
    }

    // The field's filters: the length first, then the keyboard type's characters.
    void fieldFilter_data() {
        QTest::addColumn<KeyboardType>("type");
        QTest::addColumn<int>("max");
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("edited");
        QTest::addColumn<QString>("kept");
        // A paste loses its letters first, so they cost no digit.
        QTest::newRow("number paste") << KeyboardType::number << 6 << ""
                                      << "12a34567"
                                      << "123456";
        // With the field already full, the extra digit is dropped and the text stays as it was.
        QTest::newRow("number refuses a 7th digit") << KeyboardType::number << 6 << "123456"
                                                    << "1234567"
                                                    << "123456";
        // The decimal filter keeps the longest valid beginning and drops the rest. Taking out just
        // the second point would give 12.34 instead.
        QTest::newRow("decimal paste") << KeyboardType::decimal << -1 << ""
                                       << "12.3.4"
                                       << "12.3";
        QTest::newRow("decimal second point") << KeyboardType::decimal << -1 << "12.3"
                                              << "12.3."
                                              << "12.3";
        // Nothing valid comes before the letter, so nothing is kept, not even the digit after it.
        // The number type differs, since it takes out single characters.
        QTest::newRow("decimal letters") << KeyboardType::decimal << -1 << ""
                                         << "a1"
                                         << "";
        // A limit of -1 means none, so a hundred characters pass unchanged.
        QTest::newRow("no limit") << KeyboardType::text << -1 << "" << QString(100, u'字')
                                  << QString(100, u'字');
        // A paste that is too long is shortened to what fits and not refused as a whole.
        QTest::newRow("paste cut to the limit") << KeyboardType::text << 3 << "a"
                                                << "abcdef"
                                                << "abc";
        // The length counts UTF-16 units and the emoji takes two, so the text has four. A cut at
        // three would leave half a surrogate pair, so the whole emoji goes.
        QTest::newRow("pair not split") << KeyboardType::text << 3 << ""
                                        << "ab😀"
                                        << "ab";
    }
    void fieldFilter() {
        QFETCH(KeyboardType, type);
        QFETCH(int, max);
        QFETCH(QString, before);
        QFETCH(QString, edited);
        QTEST(LengthLimit::fit(before, edited, edited.size(), max, SingleFieldDialog::allowedBy(type)).text,
              "kept");
    }

    // Typed keys go through the filters and the counter follows; the initial text does not.
    void fieldDialogTyping() {
        SingleFieldDialog dialog;
        dialog.title = QStringLiteral("房间号");
        dialog.keyboardType = KeyboardType::number;
        dialog.maxLength = 6;
        // Ten digits against a limit of six: a text that was there before is shown in full, and
        // the counter may read 10/6 until the user edits it.
        dialog.initialText = QStringLiteral("1234567890");
        dialog.show(*host);
        auto* field = topCard()->findChild<QLineEdit*>();
        QVERIFY(field);
        QCOMPARE(field->text(), QStringLiteral("1234567890"));
        QCOMPARE(counterText(topCard()), QStringLiteral("10/6"));
        // Waits until the dialog has given the field the focus, so the keys are typed in the state
        // a user would meet.
        QTRY_VERIFY(field->hasFocus());
        field->clear();
        // Keys come one at a time: the letter is refused on its own and the final 7 finds the
        // field full, so the outcome equals that of the paste.
        QTest::keyClicks(field, QStringLiteral("12a34567"));
        QCOMPARE(field->text(), QStringLiteral("123456"));
        QCOMPARE(counterText(topCard()), QStringLiteral("6/6"));

        // Opens above the first dialog, so topCard now means this one. No limit is set, and then
        // no counter is made.
        SingleFieldDialog free;
        free.title = QStringLiteral("名称");
        free.show(*host);
        QCOMPARE(counterText(topCard()), QStringLiteral("<none>"));
    }

    // Confirm trims White_Space and U+FEFF; blank text is refused with the toast and the dialog
    // stays; otherwise the callback runs once, after the dialog has gone. Enter confirms nothing.
    void fieldDialogConfirm_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("passed"); // "-": refused
        QTest::newRow("spaces") << "   "
                                << "-";
        // U+FEFF does not count as white space in Unicode, so QString::trimmed alone would leave
        // it and the text would pass as a name.
        QTest::newRow("ideographic and bom") << "\u3000\uFEFF"
                                             << "-";
        QTest::newRow("empty") << ""
                               << "-";
        QTest::newRow("name") << "  name  "
                              << "name";
    }
    void fieldDialogConfirm() {
        QFETCH(QString, text);
        QFETCH(QString, passed);
        // Has to be in place before the confirm click, because it is what collects the toast.
        RecordingHud hud;
        QStringList calls;
        int openWhenCalled = -1;
        SingleFieldDialog dialog;
        dialog.title = QStringLiteral("重命名");
        dialog.maxLength = 40;
        dialog.callback = [&](const QString& t) {
            calls << t;
            openWhenCalled = host->dialogCount();
        };
        const auto id = dialog.show(*host);
        auto* field = topCard()->findChild<QLineEdit*>();
        field->setText(text);
        // Pressed while the field holds the row's text, so even a valid name must not be confirmed
        // by Enter. The two checks below run before the button is clicked.
        QTest::keyClick(field, Qt::Key_Return);
        QVERIFY(host->isOpen(id));
        QVERIFY(calls.isEmpty());
        click(quill_test::dialogButton(topCard(), QStringLiteral("确定")));
        if (passed == QLatin1String("-")) {
            QCOMPARE(hud.toasts, QStringList{SingleFieldDialog::emptyInput});
            QVERIFY(host->isOpen(id));
            // A refused text stays as typed, spaces included; trimming applies to the value that
            // is passed on.
            QCOMPARE(field->text(), text);
            QVERIFY(calls.isEmpty());
            return;
        }
        // The callback comes after closing, so it is polled. Comparing the whole list also shows
        // that it ran once and with the trimmed text.
        QTRY_COMPARE(calls, QStringList{passed});
        QCOMPARE(openWhenCalled, 0);
        QVERIFY(hud.toasts.isEmpty());
    }

    // The drop-down's list height, lifted anchor and opening scroll.
    void dropdownPlacement_data() {
        QTest::addColumn<int>("items");
        QTest::addColumn<int>("selected");
        QTest::addColumn<int>("cornerY");
        QTest::addColumn<int>("windowHeight");
        QTest::addColumn<int>("height");
        QTest::addColumn<int>("anchorY");
        QTest::addColumn<int>("scroll");
        // Rows are 40 px high and at most six are visible, so three items take 3 x 40 = 120 and
        // eight are held at 6 x 40 = 240.
        QTest::newRow("3 items") << 3 << 1 << 100 << 750 << 120 << 100 << 0;
        QTest::newRow("8 items") << 8 << -1 << 100 << 750 << 240 << 100 << 0;
        // Row 17 starts at 17 x 40 = 680, but the list can scroll no further than 20 x 40 - 240 =
        // 560, so the last rows are shown with row 17 among them.
        QTest::newRow("20, 17: last rows") << 20 << 17 << 100 << 750 << 240 << 100 << 560;
        // Row 3 starts at 3 x 40 = 120, below the furthest scroll, so it can stand first.
        QTest::newRow("20, 3: row 3 first") << 20 << 3 << 100 << 750 << 240 << 100 << 120;
        QTest::newRow("selected 0") << 20 << 0 << 100 << 750 << 240 << 100 << 0;
        // A full list needs 290 px below its anchor, 240 for the rows and 50 more. 650 + 290
        // passes 750, so the anchor is lifted to 460.
        QTest::newRow("100 above the bottom") << 8 << 0 << 650 << 750 << 240 << 750 - 290 << 0;
        // 280 - 290 would be -10, and the anchor is held at 0 so that the list never starts above
        // the window.
        QTest::newRow("window under 290") << 8 << 0 << 100 << 280 << 240 << 0 << 0;
        // The boundary case: 460 + 290 is exactly 750, so the anchor is not lifted.
        QTest::newRow("fits exactly") << 8 << 0 << 460 << 750 << 240 << 460 << 0;
    }
    void dropdownPlacement() {
        QFETCH(int, items);
        QFETCH(int, selected);
        QFETCH(int, cornerY);
        QFETCH(int, windowHeight);
        QTEST(DropdownDialog::listHeight(items, 40, 6), "height");
        QTEST(DropdownDialog::anchor(QPoint(30, cornerY), items, 40, 6, windowHeight).y(), "anchorY");
        // Lifting is vertical; the x of the corner has to come through unchanged.
        QCOMPARE(DropdownDialog::anchor(QPoint(30, cornerY), items, 40, 6, windowHeight).x(), 30);
        QTEST(DropdownDialog::initialScroll(items, selected, 40, 6), "scroll");
    }

    // A shown list opens at its initial scroll and marks the chosen row; a row click closes the
    // list and then calls back.
    void dropdownShown() {
        // The host's content widget is the parent and so owns the target, which is why nothing
        // deletes it here.
        auto* target = new QWidget(host->content());
        target->setGeometry(20, 20, 200, 30);
        target->show();
        QStringList items;
        for (int i = 0; i < 20; ++i)
            items << QStringLiteral("第%1项").arg(i);
        QList<int> chosen;
        int openWhenCalled = -1;
        DropdownDialog list;
        list.target = target;
        list.selectedIndex = 17;
        list.width = 300;
        list.items = items;
        list.callback = [&](int i) {
            chosen << i;
            openWhenCalled = host->dialogCount();
        };
        list.show(*host);
        auto* scroll = host->topDialogContent()->findChild<QScrollArea*>();
        QVERIFY(scroll);
        QCOMPARE(scroll->height(), 240);
        // The scroll range exists only once the list has been laid out, so the value is polled. It
        // is the same 560 as in the table above.
        QTRY_COMPARE(scroll->verticalScrollBar()->value(), 560);
        // Row 18 starts at 18 x 40 - 560 = 160 within the 240 px view, so it can be clicked
        // without scrolling. It also differs from the preselected 17, so the callback cannot pass
        // by reporting the old index.
        click(row(QStringLiteral("第18项")));
        QTRY_COMPARE(chosen, QList<int>{18});
        QCOMPARE(openWhenCalled, 0);
    }

    // The single-choice dialog: the field opens the drop-down; a choice there only changes the
    // field; a click outside closes the drop-down alone; "确定" passes the current index and the
    // other ways out pass nothing.
    void singleSelection_data() {
        QTest::addColumn<QString>("exit");
        QTest::addColumn<QList<int>>("expected");
        QTest::newRow("confirm") << "确定" << QList<int>{2};
        QTest::newRow("cancel") << "取消" << QList<int>{};
        QTest::newRow("cross") << "cross" << QList<int>{};
        QTest::newRow("mask") << "mask" << QList<int>{};
    }
    void singleSelection() {
        QFETCH(QString, exit);
        QList<int> passed;
        SingleSelectionDialog dialog;
        dialog.title = QStringLiteral("选择大纲类型");
        dialog.items = QStringList{"作品大纲", "分卷大纲", "章节大纲", "灵感记录"};
        dialog.selectedIndex = 1;
        dialog.callback = [&](int i) { passed << i; };
        dialog.show(*host);
        DialogCard* card = topCard();
        auto* field = card->findChild<MouseHover*>(QStringLiteral("selectionField"));
        click(field);
        QCOMPARE(host->dialogCount(), 2);
        clickWindow(QPoint(3, 3)); // outside the list
        QTRY_COMPARE(host->dialogCount(), 1);
        // The same card is on top again, so the click outside closed the drop-down and did not
        // reach the dialog beneath it.
        QCOMPARE(topCard(), card);
        click(field);
        click(row(QStringLiteral("章节大纲")));
        QTRY_COMPARE(host->dialogCount(), 1);
        // The choice in the list has changed the field but has not been passed on; that is left to
        // the confirm button.
        QVERIFY(passed.isEmpty());
        // The field shows the choice.
        click(field);
        QVERIFY(row(QStringLiteral("章节大纲")));
        // The drop-down has to be closed before the exit is tried. While it is open, a click on
        // the mask would close the list and not the dialog.
        clickWindow(QPoint(3, 3));
        QTRY_COMPARE(host->dialogCount(), 1);
        // A click on the mask closes this dialog. The expected column then separates the exits:
        // confirm passes index 2, the new choice and not the initial 1, and the others pass an
        // empty list.
        if (exit == QLatin1String("cross"))
            click(card->closeCross());
        else if (exit == QLatin1String("mask"))
            clickWindow(QPoint(3, 3));
        else
            click(quill_test::dialogButton(card, exit));
        QTRY_COMPARE(host->dialogCount(), 0);
        QTEST(passed, "expected");
    }

    // Where a popover card lands: the anchor rule, then the overlay's placement under it, then
    // the 20-px margin around the card.
    void popoverPlacement_data() {
        QTest::addColumn<QPoint>("pointer");
        QTest::addColumn<int>("items");
        QTest::addColumn<QSize>("window");
        QTest::addColumn<QPoint>("cardTopLeft");
        QTest::newRow("right-click") << QPoint(100, 200) << 3 << QSize(800, 600) << QPoint(100, 220);
        // Anchor y + 3 * 34 + 51 may not pass 600: 600 - 153 = 447, the card 20 lower.
        QTest::newRow("bottom clamp") << QPoint(100, 560) << 3 << QSize(800, 600) << QPoint(100, 467);
        // 300 - (10 x 34 + 51) = -91 is held at 0. The card then starts at 20, below the popup's
        // margin, although it is taller than the window allows.
        QTest::newRow("never above 0") << QPoint(100, 50) << 10 << QSize(800, 300) << QPoint(100, 20);
        // The popup (card + margins, 125 wide) ends at the window's right edge.
        QTest::newRow("right edge") << QPoint(780, 100) << 2 << QSize(800, 600)
                                    << QPoint(800 - 125 + 20, 120);
        // The popup itself is held at x = 0, so the visible card starts one margin further in, at
        // 20.
        QTest::newRow("left edge") << QPoint(-30, 100) << 2 << QSize(800, 600) << QPoint(20, 120);
    }
    void popoverPlacement() {
        QFETCH(QPoint, pointer);
        QFETCH(int, items);
        QFETCH(QSize, window);
        const int width = 85;
        const QPoint anchor = CustomPopoverMenu::anchor({}, pointer, width, items, 34, window.height());
        // The popup is the card plus a margin on both sides: 85 + 2 x 20 = 125 wide. The overlay
        // places this larger box, so the margin counts when it is held at the window's edge.
        const QSize popup(width + 2 * CustomPopoverMenu::outerMargin,
                          CustomPopoverMenu::cardHeight(items, 34) + 2 * CustomPopoverMenu::outerMargin);
        const QPoint topLeft = OverlayHost::attachedPosition(QRect(), anchor, popup, window.width());
        // The position is that of the popup, margin included. Adding the margin gives the corner
        // of the card a user sees.
        QTEST(topLeft + QPoint(CustomPopoverMenu::outerMargin, CustomPopoverMenu::outerMargin),
              "cardTopLeft");
    }

    // Ten rows make a card 357 high; the shown card sits 20 px under the pointer.
    void popoverShown() {
        CustomPopoverMenu menu;
        for (int i = 0; i < 10; ++i)
            menu.items << CustomPopoverMenuItem{QString::number(i), std::nullopt, {}, {}};
        menu.width = 105;
        menu.windowPosition = QPoint(40, 30);
        menu.show(*host);
        auto* card = qobject_cast<PopupCard*>(host->topDialogContent());
        QVERIFY(card);
        // Ten rows of 34 are 340, and the card adds 17 of its own. The widget is larger by the
        // margins, which are taken off before comparing.
        QCOMPARE(card->height() - 2 * CustomPopoverMenu::outerMargin, 357);
        QCOMPARE(card->width() - 2 * CustomPopoverMenu::outerMargin, 105);
        // Point (20, 20) in the popup is the card's corner. It keeps the pointer's x of 40 and
        // lies 20 below its y of 30.
        QCOMPARE(card->mapTo(host.get(), QPoint(20, 20)), QPoint(40, 50));
    }

    // A row's action runs once the menu has gone, so a dialog it opens is the top-most one; a
    // click outside runs nothing. A hovered row takes the page colour.
    void popoverActions() {
        int ran = 0;
        int openWhenRun = -1;
        CustomPopoverMenu menu;
        menu.windowPosition = QPoint(100, 100);
        // The action opens another dialog from inside the callback, the case that would go wrong
        // if the menu were still on the stack: the new dialog would not be the sole one left.
        menu.items << CustomPopoverMenuItem{QStringLiteral("重命名"), std::nullopt, {}, [&] {
                                                ++ran;
                                                openWhenRun = host->dialogCount();
                                                SingleFieldDialog dialog;
                                                dialog.title = QStringLiteral("重命名分卷");
                                                dialog.show(*host);
                                            }};
        // This row raises the same counter, so the zero after the click outside shows that neither
        // action ran.
        menu.items << CustomPopoverMenuItem{
            QStringLiteral("删除"), QColor::fromRgba(0xFFFF5252), {}, [&] { ++ran; }};
        menu.show(*host);
        clickWindow(QPoint(700, 500));
        QTRY_COMPARE(host->dialogCount(), 0);
        QCOMPARE(ran, 0);

        // The same menu object is shown a second time, so showing and dismissing must not use up
        // its items.
        menu.show(*host);
        MouseHover* rename = row(QStringLiteral("重命名"));
        QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
        // The enter event is sent directly, so the hover look does not depend on where the real
        // pointer is.
        QApplication::sendEvent(rename, &enter);
        // The point (3, 3) lies near the row's corner, away from the text, so it shows the plain
        // background.
        QCOMPARE(rename->grab().toImage().pixelColor(3, 3), ThemeUtil::pageBgColor());
        click(rename);
        QTRY_COMPARE(ran, 1);
        QCOMPARE(openWhenRun, 0);
        QVERIFY(topCard());
        // The one dialog left is the one the action opened; the menu has not stayed beneath it.
        QCOMPARE(host->dialogCount(), 1);
    }
};

QUILL_TEST_MAIN(TestPickControls)
#include "tst_pick_controls.moc"

/*
 * Tests the statistic page from the outside: sessions are stored, a ManualClock fixes the present,
 * the page is shown, and its cards, calendar and charts are read back as text, sizes or
 * selections. Figures arrive through the event loop, so page tests wait with the QTRY macros
 * before comparing them. The calendar appears when the event bus announces tab 1 and goes when
 * another tab is announced, so tests that need it on the page fire that event themselves. Two
 * tests drive the calendar widget alone, without stored sessions.
 */
#include "appearance/theme_util.h"
#include "base/clock.h"
#include "data/local/tb_statistic.h"
#include "event/event_bus.h"
#include "event/events.h"
#include "pages/statistic/logics/statistic_logic.h"
#include "pages/statistic/stored_session.h"
#include "pages/statistic/widgets/statistic_calendar_widget.h"
#include "pages/statistic/widgets/statistic_cards.h"
#include "pages/statistic/widgets/statistic_chart_card.h"
#include "pages/statistic/widgets/statistic_page.h"
#include "platform/module_loader.h"
#include "support/await_task.h"
#include "support/test_env.h"
#include "widget/mouse_hover.h"
#include "widget/thin_scroll_bar.h"

#include <QGuiApplication>
#include <QPainter>
#include <QScopeGuard>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <ctime>

using quill_test::awaitTask;
using statistic_test::storeSession;

namespace {

// The tests that need a date take this Saturday as today. Its week runs from Monday 3/4 to Sunday
// 3/10, so tomorrow is still in the same week and month.
const QDate saturday(2024, 3, 9);

// The event goes straight to the given widget, with pos in that widget's own coordinates. QTest
// takes a null point to mean the centre, so (0, 0) would not click the corner; pass a point a few
// pixels in.
void clickAt(QWidget* widget, const QPoint& pos) {
    QTest::mouseClick(widget, Qt::LeftButton, {}, pos);
}

} // namespace

class TestStatisticPage : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() {
        // The zone is set before any test builds a local time, so a session near midnight falls on
        // the same day on every machine. tzset makes the C library read the changed variable.
        qputenv("TZ", "Asia/Shanghai");
        tzset();
    }

    // QTest runs this before each test and each data row, so both rows of charts start without
    // sessions. The delete is awaited because a late one could remove what the test has just
    // stored.
    void init() { awaitTask(TBBase().rawDelete(QStringLiteral("DELETE FROM book_statistic"))); }

    // The page draws no ground of its own: the window's shows above and between the cards alike.
    void groundIsTheWindows() {
        class Ground : public QWidget {
        protected:
            void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), QColor(1, 2, 3)); }
        };
        Ground ground;
        ground.resize(1080, 728);
        // The parent owns the page and deletes it when ground leaves scope.
        auto* page = new StatisticPage(&ground);
        page->setGeometry(ground.rect());
        ground.show();
        QVERIFY(QTest::qWaitForWindowExposed(&ground));
        // grab renders the widget together with its children, so any fill by the page would cover
        // the test colour in the image.
        const QImage image = ground.grab().toImage();
        const QColor expected(1, 2, 3);
        QCOMPARE(image.pixelColor(ground.width() / 2, 3), expected); // strip above
        QCOMPARE(image.pixelColor(ground.width() / 2, StatisticPage::topGap + 60),
                 expected); // between columns

        // Too low for its cards, the page scrolls with the studio's slim bar, not the platform's.
        ground.resize(1080, 400);
        // No layout ties the page to the ground, so its geometry has to follow each resize by
        // hand.
        page->setGeometry(ground.rect());
        QScrollBar* bar = page->findChild<QScrollArea*>()->verticalScrollBar();
        QTRY_VERIFY(bar->isVisible());
        QTRY_COMPARE(bar->width(), ThinScrollBar::width);
    }

    // At the default window size (1080 x 728: the page gets 870 px beside the side bar) the period
    // cards show seven-digit figures with their units, uncut.
    void periodCardsFitSevenDigits() {
        ManualClock clock(QDateTime(saturday, QTime(20, 0)));
        // 999 * 3600 + 3599 is 3599999 seconds, or 999:59:59, the longest time that keeps three
        // hour digits.
        storeSession("big", QDateTime(saturday, QTime(9, 0)), 9999999, 999 * 3600 + 3599);
        // The studio's own default family, as the theme sets it.
        ThemeUtil::refreshAllFontList();
        // The font belongs to the whole application. The old one is copied into the guard, which
        // puts it back even when a failed check returns early; the page is declared later and so
        // is destroyed before that happens.
        const QFont appFont = QGuiApplication::font();
        QGuiApplication::setFont(QFont(ThemeUtil::defaultFontFamily));
        const auto restore = qScopeGuard([appFont] { QGuiApplication::setFont(appFont); });
        StatisticPage page;
        page.resize(870, 690);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        eventBus().fire(MainPageTabSwitchEvent{1});
        QTRY_VERIFY(page.calendar() != nullptr);
        // Widths mean nothing until the stored figures are on the card, so the test waits for the
        // month card's text first.
        QTRY_COMPARE(page.periodCard(3)->wordLine(), QStringLiteral("字数: 9999999 字"));
        // New texts change the size hints, and the layout answers in posted events; these must run
        // before the widths are compared.
        QCoreApplication::processEvents();
        for (int i = 0; i < 4; ++i) {
            // The size hint is the width the text asks for and width() is what the layout gave, so
            // a larger hint means a cut line.
            for (auto* line : page.periodCard(i)->findChildren<StatisticTextLine*>())
                QVERIFY2(line->sizeHint().width() <= line->width(),
                         qPrintable(QStringLiteral("%1: %2 > %3")
                                        .arg(line->text())
                                        .arg(line->sizeHint().width())
                                        .arg(line->width())));
        }
    }

    void calendarStaysWithinItsRange() {
        StatisticCalendarWidget calendar(saturday, saturday, saturday, {});
        QCOMPARE(calendar.headerTitle(), QStringLiteral("2024年3月"));
        QVERIFY(!calendar.canGoNext());
        QSignalSpy pages(&calendar, &StatisticCalendarWidget::pageChanged);
        calendar.nextPage();
        // At the last month nextPage changes nothing and emits nothing, so listeners hear of real
        // page changes only.
        QCOMPARE(pages.size(), 0);
        int steps = 0;
        while (calendar.canGoPrevious()) {
            calendar.previousPage();
            ++steps;
        }
        // March to January 2024 is 2 steps and the year before that another 12, which makes 14.
        QCOMPARE(steps, 14); // back to January 2023
        QCOMPARE(calendar.focusedDay(), QDate(2023, 1, 1));
        // A further step back at the first month is ignored too: the signal count stays at 14.
        calendar.previousPage();
        QCOMPARE(pages.size(), 14);
        QCOMPARE(pages.last().first().toDate(), QDate(2023, 1, 1));
        // Six blanks before the Sunday plus 31 days make 37 cells, more than the 35 of five rows.
        QCOMPARE(calendar.rowCount(), 6); // the 1st is a Sunday
        calendar.nextPage();
        QCOMPARE(calendar.focusedDay(), QDate(2023, 2, 1));
        // February 2023 starts on a Wednesday: 2 blanks and 28 days make 30 cells, so five rows
        // are enough.
        QCOMPARE(calendar.rowCount(), 5);
        QCOMPARE(calendar.headerTitle(), QStringLiteral("2023年2月"));
    }

    void calendarTapsChooseEnabledDaysOnly() {
        StatisticCalendarWidget calendar(saturday, saturday, saturday, {});
        // Seven columns of 50 px keep the cell edges on whole pixels, and x = 10 falls in the
        // Monday column.
        calendar.resize(7 * 50, calendar.sizeHint().height());
        calendar.show();
        QVERIFY(QTest::qWaitForWindowExposed(&calendar));
        QSignalSpy chosen(&calendar, &StatisticCalendarWidget::daySelected);
        // Monday is the first column; March 2024 starts on a Friday.
        QCOMPARE(calendar.dayRect(QDate(2024, 3, 4)).left(), 0);
        QCOMPARE(calendar.dayAt(calendar.dayRect(QDate(2024, 3, 1)).center()), QDate(2024, 3, 1));
        QCOMPARE(calendar.dayAt(QPoint(10, StatisticCalendarWidget::headerHeight +
                                               StatisticCalendarWidget::weekdayRowHeight + 5)),
                 QDate()); // the blank before the 1st
        QVERIFY(!calendar.isEnabledDay(QDate(2024, 3, 10)));

        clickAt(&calendar, calendar.dayRect(QDate(2024, 3, 10)).center());         // tomorrow
        clickAt(&calendar, QPoint(10, StatisticCalendarWidget::headerHeight + 5)); // the weekday row
        // Neither the disabled day nor the weekday row may emit daySelected; the count is read
        // before the first valid click.
        QCOMPARE(chosen.size(), 0);
        clickAt(&calendar, calendar.dayRect(QDate(2024, 3, 5)).center());
        QCOMPARE(chosen.size(), 1);
        QCOMPARE(chosen.first().at(0).toDate(), QDate(2024, 3, 5));
        QCOMPARE(chosen.first().at(1).toDate(), QDate(2024, 3, 5));

        clickAt(&calendar, calendar.previousChevronRect().center());
        // Turning the page moves the focused day to the first of the month shown.
        QCOMPARE(calendar.focusedDay(), QDate(2024, 2, 1));
        clickAt(&calendar, calendar.nextChevronRect().center());
        clickAt(&calendar, calendar.nextChevronRect().center()); // already at the current month
        QCOMPARE(calendar.focusedDay(), QDate(2024, 3, 1));
    }

    // The page as the main window holds it: no calendar before the first switch to its tab,
    // then the figures, the selection and the charts.
    void pageFollowsTheTabAndTheSelection() {
        ManualClock clock(QDateTime(saturday, QTime(20, 0)));
        storeSession("a", QDateTime(saturday, QTime(9, 0)), 2500, 3661);
        // One minute before midnight, this session still counts wholly for Friday, so today's card
        // shows 2500 words only.
        storeSession("b", QDateTime(saturday.addDays(-1), QTime(23, 59)), 25000, 8 * 3600);
        // Last month's session reaches the overall totals but neither the week nor the month card,
        // both of which stay at 2500 + 25000 = 27500.
        storeSession("c", QDateTime(QDate(2024, 2, 29), QTime(10, 0)), 100, 61);

        StatisticPage page;
        page.resize(1040, 700);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        QTRY_COMPARE(page.logic()->dayStatistics().days().size(), 3);
        QCOMPARE(page.calendar(), nullptr);
        // 3661 seconds are 61 minutes and 1 second; this line rounds the started minute up to 62.
        QCOMPARE(page.selectedDayLine(), QStringLiteral("【2024年3月9日】码字2500字，码字时长62分钟"));
        QCOMPARE(page.periodCard(0)->wordLine(), QStringLiteral("字数: 2500 字"));
        QCOMPARE(page.periodCard(0)->timeLine(), QStringLiteral("时长: 1:01:01"));
        // 2500 words * 3600 / 3661 seconds gives 2458.3, shown as 2458 words per hour.
        QCOMPARE(page.periodCard(0)->speedLine(), QStringLiteral("速度: 2458 字 / 时"));
        QCOMPARE(page.periodCard(1)->wordLine(), QStringLiteral("字数: 25000 字"));
        QCOMPARE(page.periodCard(2)->wordLine(), QStringLiteral("字数: 27500 字"));
        QCOMPARE(page.periodCard(3)->wordLine(), QStringLiteral("字数: 27500 字"));
        QCOMPARE(page.bestDaysCard()->valueText(0), QStringLiteral("25000 字"));
        QCOMPARE(page.bestDaysCard()->valueText(1), QStringLiteral("8 时 0 分"));
        QCOMPARE(page.totalsCard()->valueText(0), QStringLiteral("27600 字"));
        // 3661 + 28800 + 61 is 32522 seconds, or 9:02:02. The totals drop the odd seconds, unlike
        // the selected day's line, which rounds up.
        QCOMPARE(page.totalsCard()->valueText(1), QStringLiteral("9 时 2 分"));

        eventBus().fire(MainPageTabSwitchEvent{1});
        QTRY_VERIFY(page.calendar() != nullptr);
        StatisticCalendarWidget* calendar = page.calendar();
        QTRY_VERIFY(calendar->isVisible());
        QCOMPARE(calendar->selectedDay(), saturday);

        // A day without writing, then the same day again.
        QSignalSpy changed(page.logic(), &StatisticLogic::changed);
        clickAt(calendar, calendar->dayRect(QDate(2024, 3, 2)).center());
        QCOMPARE(page.selectedDayLine(), QStringLiteral("【2024年3月2日】尚未码字，加油哦~"));
        QCOMPARE(calendar->selectedDay(), QDate(2024, 3, 2));
        clickAt(calendar, calendar->dayRect(QDate(2024, 3, 2)).center());
        // Two clicks on the same day give one signal: choosing the day already selected is no
        // change.
        QCOMPARE(changed.size(), 1);

        // Leaving the tab drops the calendar; the selection survives the way back.
        eventBus().fire(MainPageTabSwitchEvent{2});
        QTRY_COMPARE(page.calendar(), nullptr);
        eventBus().fire(MainPageTabSwitchEvent{1});
        QTRY_VERIFY(page.calendar() != nullptr);
        // The calendar is a new object here, so the day must come from state that outlives the
        // widget.
        QCOMPARE(page.calendar()->selectedDay(), QDate(2024, 3, 2));
        QCOMPARE(page.selectedDayLine(), QStringLiteral("【2024年3月2日】尚未码字，加油哦~"));
    }

    // The charts are drawn by their module, found beside this program; without it the page still
    // shows, with each chart's figures as text.
    void charts_data() {
        QTest::addColumn<bool>("withModule");
        QTest::newRow("drawn by the module") << true;
        QTest::newRow("module missing") << false;
    }
    void charts() {
        QFETCH(bool, withModule);
        QTemporaryDir empty;
        // An empty folder stands for a missing module. It has to be set before the page is built
        // and shown.
        if (!withModule)
            ModuleLoader::setFolder(empty.path());
        // Resets the folder for later tests. Locals are destroyed in reverse order, so the page
        // goes first, then the folder setting, then the temporary directory.
        const auto restore = qScopeGuard([] { ModuleLoader::setFolder(QString()); });
        ManualClock clock(QDateTime(saturday, QTime(20, 0)));
        storeSession("a", QDateTime(saturday, QTime(9, 0)), 25000, 8 * 3600);
        StatisticPage page;
        page.resize(1040, 700);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        QTRY_COMPARE(page.logic()->dayStatistics().days().size(), 1);

        StatisticChartCard* words = page.wordChart();
        StatisticChartCard* time = page.timeChart();
        QCOMPARE(words->hasChart(), withModule);
        QCOMPARE(time->hasChart(), withModule);
        if (withModule) {
            switchBetweenWeekAndMonth(page, words, time);
            return;
        }
        // The scale ends at 12k although 25000 words were stored, and the day's figure below reads
        // 12000: values above the scale are cut to its top. Likewise 8 hours read as 6.0h.
        QCOMPARE(words->leftLabels(), (QStringList{"0k", "2k", "4k", "6k", "8k", "10k", "12k"}));
        // A label is paired with its position in days from the left edge; Monday 3/4 is day 0.
        QCOMPARE(words->bottomLabels().first(), qMakePair(QStringLiteral("3/4"), 0.0));
        QTRY_VERIFY(words->fallbackText().contains(QStringLiteral("3/9  12000")));
        QTRY_VERIFY(time->fallbackText().contains(QStringLiteral("3/9  6.0h")));
        clickAt(words->monthSwitch(), QPoint(3, 3));
        QCOMPARE(words->bottomLabels().size(), 3);
        QTRY_VERIFY(words->fallbackText().startsWith(QStringLiteral("3/1  0")));
    }

private:
    // A failed check in here returns from this helper only, so the caller returns right after the
    // call and runs nothing more on a failed state.
    void switchBetweenWeekAndMonth(StatisticPage& page, StatisticChartCard* words, StatisticChartCard* time) {
        QCOMPARE(words->leftLabels(), (QStringList{"0k", "2k", "4k", "6k", "8k", "10k", "12k"}));
        QCOMPARE(time->leftLabels(), (QStringList{"0h", "1h", "2h", "3h", "4h", "5h", "6h"}));
        QCOMPARE(words->bottomLabels().size(), 7);
        QCOMPARE(words->bottomLabels().first(), qMakePair(QStringLiteral("3/4"), 0.0));
        // The width is awaited because the chart takes its size over several events, and half a
        // pixel of tolerance allows for fractional layout.
        QTRY_VERIFY(qAbs(words->barPixelWidth() - 25) < 0.5);

        clickAt(words->monthSwitch(), QPoint(3, 3));
        QVERIFY(!page.logic()->isWordChartWeek());
        QVERIFY(page.logic()->isTimeChartWeek()); // each chart has its own switch
        // Positions count from zero, so 3/15 stands at 14 and 3/31 at 30.
        const QList<QPair<QString, qreal>> monthLabels = {
            {QStringLiteral("3/1"), 0.0}, {QStringLiteral("3/15"), 14.0}, {QStringLiteral("3/31"), 30.0}};
        QCOMPARE(words->bottomLabels(), monthLabels);
        // A month has up to 31 bars where the week has 7, so the bars shrink from 25 to 5 px.
        QTRY_VERIFY(qAbs(words->barPixelWidth() - 5) < 0.5);
        QCOMPARE(time->bottomLabels().size(), 7);

        clickAt(time->monthSwitch(), QPoint(3, 3));
        QCOMPARE(time->bottomLabels(), monthLabels);
        clickAt(words->weekSwitch(), QPoint(3, 3));
        QVERIFY(page.logic()->isWordChartWeek());
        QCOMPARE(words->bottomLabels().size(), 7);
    }
};

QUILL_TEST_MAIN(TestStatisticPage)
#include "tst_statistic_page.moc"

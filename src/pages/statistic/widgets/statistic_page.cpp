/*
 * Lays out the statistics in two equal columns inside a vertical scroll area and keeps them in
 * step with StatisticLogic. The logic emits changed with an id, refresh picks the parts that id
 * concerns, and the update methods pull the current values and push them into the cards and
 * charts. User choices travel the other way, as signals of the calendar and charts connected
 * straight to the logic's setters. Both columns must be built before the first refresh, since the
 * update methods use their widgets unchecked; only the calendar may be null, as it is created and
 * deleted while the page lives.
 */
#include "pages/statistic/widgets/statistic_page.h"

#include "appearance/theme_util.h"
#include "pages/statistic/logics/statistic_logic.h"
#include "pages/statistic/widgets/statistic_calendar_widget.h"
#include "pages/statistic/widgets/statistic_cards.h"
#include "pages/statistic/widgets/statistic_chart_card.h"
#include "widget/themed_label.h"
#include "widget/thin_scroll_bar.h"

#include <QHBoxLayout>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

QVBoxLayout* columnLayout(QWidget* column) {
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(StatisticPage::gap);
    layout->setAlignment(Qt::AlignTop);
    return layout;
}

// Makes a column whose width comes from its stretch and not from its content, so a wide card on
// one side cannot squeeze the other.
QWidget* equalColumn() {
    auto* column = new QWidget;
    // Ignoring the size hint lets the two columns split the width evenly.
    QSizePolicy policy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    policy.setHorizontalStretch(1);
    column->setSizePolicy(policy);
    return column;
}

} // namespace

StatisticPage::StatisticPage(QWidget* parent)
    : QWidget(parent)
    , logic_(new StatisticLogic(std::nullopt, this)) {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, topGap, 0, 0);
    outer->setSpacing(0);
    auto* scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    // Lets the content follow the viewport's width, which the columns need to share it out, as
    // horizontal scrolling is off.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    ThinScrollBar::apply(scroll);
    auto* content = new QWidget;
    auto* columns = new QHBoxLayout(content);
    columns->setContentsMargins(gap, 0, gap, gap);
    columns->setSpacing(gap);
    // Aligned to the top, the shorter column keeps its own height instead of being stretched to
    // match the taller one.
    columns->addWidget(buildLeftColumn(), 1, Qt::AlignTop);
    columns->addWidget(buildRightColumn(), 1, Qt::AlignTop);
    scroll->setWidget(content);
    // After setWidget, which switches the filling on: the window's ground shows behind the cards,
    // as it does in the strip above them.
    content->setAutoFillBackground(false);
    outer->addWidget(scroll);

    // Connected before start() so that any change it announces reaches refresh; the full refresh
    // in between fills the widgets with what the logic holds already.
    connect(logic_, &StatisticLogic::changed, this, &StatisticPage::refresh);
    refresh(QString());
    logic_->start();
}

QWidget* StatisticPage::buildLeftColumn() {
    QWidget* column = equalColumn();
    QVBoxLayout* layout = columnLayout(column);

    auto* calendarCard = new StatisticCard;
    calendarCardLayout_ = new QVBoxLayout(calendarCard);
    calendarCardLayout_->setContentsMargins(calendarCard->contentsMargins());
    calendarCardLayout_->setSpacing(10);
    selectedLine_ = new ThemedLabel(QString(), 13, [] { return StatisticColors::label(); });
    // The only item in this layout for now; updateCalendar later inserts the calendar at index 0,
    // above it.
    calendarCardLayout_->addWidget(selectedLine_);
    layout->addWidget(calendarCard);

    // The order is a contract with updateCards and periodCard, which address the cards by index.
    const QString names[4] = {QStringLiteral("今日"), QStringLiteral("昨日"), QStringLiteral("本周"),
                              QStringLiteral("本月")};
    for (int pair = 0; pair < 2; ++pair) {
        auto* row = new QHBoxLayout;
        row->setSpacing(gap);
        // Two cards to a row: pair 0 places cards 0 and 1, pair 1 places cards 2 and 3.
        for (int i = pair * 2; i < pair * 2 + 2; ++i) {
            periods_[i] = new StatisticPeriodCard(names[i]);
            row->addWidget(periods_[i], 1);
        }
        layout->addLayout(row);
    }
    // The position of each label is the column number updateCards passes to setValue, here and for
    // the totals below, so the two must be reordered together.
    bestDays_ = new StatisticInfoCard(
        {QStringLiteral("单日最多码字"), QStringLiteral("单日最长时长"), QStringLiteral("平均码字速度")});
    layout->addWidget(bestDays_);
    totals_ = new StatisticInfoCard({QStringLiteral("累计总码字"), QStringLiteral("码字总时长")});
    layout->addWidget(totals_);
    return column;
}

QWidget* StatisticPage::buildRightColumn() {
    QWidget* column = equalColumn();
    QVBoxLayout* layout = columnLayout(column);
    timeChart_ = new StatisticChartCard(StatisticChartCard::Kind::time);
    wordChart_ = new StatisticChartCard(StatisticChartCard::Kind::word);
    // The charts only report the wish; the new period comes back through the logic's changed
    // signal and updateTimeChart or updateWordChart.
    connect(timeChart_, &StatisticChartCard::weekChosen, logic_, &StatisticLogic::setTimeChartWeek);
    connect(wordChart_, &StatisticChartCard::weekChosen, logic_, &StatisticLogic::setWordChartWeek);
    layout->addWidget(timeChart_);
    layout->addWidget(wordChart_);
    return column;
}

QString StatisticPage::selectedDayLine() const {
    return selectedLine_->text();
}

// Handles three ids narrowly and treats any other as a change of everything, so a new id works
// without a branch here, at the cost of a full update.
void StatisticPage::refresh(const QString& id) {
    if (id == QLatin1String("selection")) {
        // The selection can change while another tab is current and no calendar exists; the text
        // line is updated either way.
        if (calendar_)
            calendar_->setSelectedDay(logic_->selectedDay());
        updateSelectedLine();
        return;
    }
    if (id == QLatin1String("timeChart")) {
        updateTimeChart();
        return;
    }
    if (id == QLatin1String("wordChart")) {
        updateWordChart();
        return;
    }
    updateCalendar();
    updateSelectedLine();
    updateCards();
    updateTimeChart();
    updateWordChart();
}

void StatisticPage::updateCalendar() {
    const bool showing = logic_->currentTabIndex() == StatisticLogic::statisticTabIndex;
    if (!showing) {
        // Deleting the widget also takes it out of the card's layout. The pointer is cleared
        // because refresh and the check below use it to tell whether a calendar exists.
        delete calendar_;
        calendar_ = nullptr;
        return;
    }
    // An existing calendar is kept and only told the current day, so it is not rebuilt on each
    // full refresh.
    if (calendar_) {
        calendar_->setToday(logic_->today());
        return;
    }
    StatisticLogic* logic = logic_;
    // The focused and selected days come from the logic, which outlasts the calendar, so a rebuilt
    // calendar opens where the last one was left. Counts are fetched through the callback by day,
    // and a day without a record counts as 0.
    calendar_ = new StatisticCalendarWidget(logic->today(), logic->focusedDay(), logic->selectedDay(),
                                            [logic](const QDate& day) {
                                                const auto row = logic->getStatisticForDay(day);
                                                return row ? row->inputWordCount : qint64(0);
                                            });
    connect(calendar_, &StatisticCalendarWidget::daySelected, logic, &StatisticLogic::selectDay);
    connect(calendar_, &StatisticCalendarWidget::pageChanged, logic, &StatisticLogic::setFocusedDay);
    calendarCardLayout_->insertWidget(0, calendar_);
}

void StatisticPage::updateSelectedLine() {
    selectedLine_->setText(
        StatisticFigures::selectedDayText(logic_->selectedDay(), logic_->selectedDayStatistics()));
}

void StatisticPage::updateCards() {
    periods_[0]->setRow(logic_->todayStatistic());
    periods_[1]->setRow(logic_->yesterdayStatistic());
    periods_[2]->setRow(logic_->currentWeekStatistic());
    periods_[3]->setRow(logic_->currentMonthStatistic());

    // Returns number and unit in turn, the order StatisticInfoCard::setValue expects.
    const auto hoursAndMinutes = [](qint64 seconds) {
        const StatisticFigures::HoursMinutes hm = StatisticFigures::hoursMinutes(seconds);
        return QStringList{QString::number(hm.hours), QStringLiteral(" 时 "), QString::number(hm.minutes),
                           QStringLiteral(" 分")};
    };
    // Read once and used for both the average speed and the totals, so the two cards agree. The
    // speed is therefore taken over the whole sum and is not a mean of daily speeds.
    const StatisticEntity total = logic_->totalStatistic();
    bestDays_->setValue(
        0, {QString::number(logic_->maxWordCountStatistic().inputWordCount), QStringLiteral(" 字")});
    // The longest time is looked up separately from the highest count, so the two columns may
    // describe different days.
    bestDays_->setValue(1, hoursAndMinutes(logic_->maxTimeStatistic().inputSeconds));
    bestDays_->setValue(2, {QString::number(StatisticFigures::speed(total)), QStringLiteral(" 字 / 时")});
    totals_->setValue(0, {QString::number(total.inputWordCount), QStringLiteral(" 字")});
    totals_->setValue(1, hoursAndMinutes(total.inputSeconds));
}

void StatisticPage::updateTimeChart() {
    timeChart_->setLine(logic_->timeChartDays(), logic_->isTimeChartWeek(), logic_->lineBarsData());
}

// Days, period and heights are read together, because the chart matches heights to days by index
// and sizes the bars by the number of heights.
void StatisticPage::updateWordChart() {
    wordChart_->setBars(logic_->wordChartDays(), logic_->isWordChartWeek(), logic_->barGroups());
}

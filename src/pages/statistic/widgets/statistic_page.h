#pragma once

#include <QWidget>

class QVBoxLayout;
class StatisticCalendarWidget;
class StatisticChartCard;
class StatisticInfoCard;
class StatisticLogic;
class StatisticPeriodCard;
class ThemedLabel;

// The statistics tab of the main window: the month calendar with the selected day's line, the
// cards of today, yesterday, this week and this month, the best days, the totals, and the charts
// of hours and characters per day. Created once and kept while other tabs show; it reloads at
// each switch to its tab (MainPageTabSwitchEvent with index 1), and builds the calendar only
// while that tab is the current one.
class StatisticPage : public QWidget {
    Q_OBJECT
public:
    static constexpr int topGap = 35;
    static constexpr int gap = 15;

    explicit StatisticPage(QWidget* parent = nullptr);

    StatisticLogic* logic() const { return logic_; }
    // Null while another tab is current.
    StatisticCalendarWidget* calendar() const { return calendar_; }
    QString selectedDayLine() const;
    StatisticPeriodCard* periodCard(int index) const {
        return periods_[index];
    } // today, yesterday, week, month
    StatisticInfoCard* bestDaysCard() const { return bestDays_; }
    StatisticInfoCard* totalsCard() const { return totals_; }
    StatisticChartCard* timeChart() const { return timeChart_; }
    StatisticChartCard* wordChart() const { return wordChart_; }

private:
    QWidget* buildLeftColumn();
    QWidget* buildRightColumn();
    void refresh(const QString& id);
    void updateCalendar();
    void updateSelectedLine();
    void updateCards();
    void updateTimeChart();
    void updateWordChart();

    StatisticLogic* logic_;
    QVBoxLayout* calendarCardLayout_ = nullptr;
    StatisticCalendarWidget* calendar_ = nullptr;
    ThemedLabel* selectedLine_ = nullptr;
    StatisticPeriodCard* periods_[4] = {};
    StatisticInfoCard* bestDays_ = nullptr;
    StatisticInfoCard* totals_ = nullptr;
    StatisticChartCard* timeChart_ = nullptr;
    StatisticChartCard* wordChart_ = nullptr;
};

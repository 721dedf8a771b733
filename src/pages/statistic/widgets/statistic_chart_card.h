#pragma once

#include "pages/statistic/widgets/statistic_cards.h"

#include "pages/statistic/widgets/statistic_chart_plot.h"

#include <QDate>
#include <QList>
#include <QPointF>

#include <memory>

class MouseHover;
class QLabel;

// A chart of the current week or month under its title and the two switches "本周" and "本月":
// hours per day as a filled line, or characters per day as bars. The chart is drawn by the module
// "statistic_chart"; without it the card lists the days' figures as text.
class StatisticChartCard : public StatisticCard {
    Q_OBJECT
public:
    enum class Kind { time, word };
    static constexpr int chartHeight = 308;

    explicit StatisticChartCard(Kind kind, QWidget* parent = nullptr);
    ~StatisticChartCard() override;

    // The time chart: points in hours up to today.
    void setLine(const QList<QDate>& days, bool week, const QList<QPointF>& points);
    // The word chart: one bar per day.
    void setBars(const QList<QDate>& days, bool week, const QList<qreal>& heights);

    bool isWeek() const { return week_; }
    // Whether the chart is drawn (the module loaded), else the text stands in.
    bool hasChart() const { return plot_ != nullptr; }
    QString fallbackText() const;
    MouseHover* weekSwitch() const { return weekSwitch_; }
    MouseHover* monthSwitch() const { return monthSwitch_; }
    // The bottom axis labels with their x, in order.
    QList<QPair<QString, qreal>> bottomLabels() const;
    QStringList leftLabels() const;
    // The bar width in pixels the chart draws with.
    qreal barPixelWidth() const;

Q_SIGNALS:
    // A click on a switch: true for "本周", false for "本月".
    void weekChosen(bool week);

private:
    MouseHover* makeSwitch(const QString& text, bool week);
    void setBottomAxis(const QList<QDate>& days, bool week);
    void applyTheme();

    Kind kind_;
    bool week_ = true;
    std::unique_ptr<StatisticChartPlot> plot_;
    // Without the chart: the axes as the card worked them out, and the days' figures as text.
    StatisticChartPlot::Labels bottomLabels_;
    QStringList leftLabels_;
    QLabel* fallback_ = nullptr;
    MouseHover* weekSwitch_;
    MouseHover* monthSwitch_;
};

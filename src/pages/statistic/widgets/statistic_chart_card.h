#pragma once

#include "pages/statistic/widgets/statistic_cards.h"

#include <QDate>
#include <QList>
#include <QPointF>

class MouseHover;
class QAreaSeries;
class QBarSeries;
class QBarSet;
class QCategoryAxis;
class QChart;
class QChartView;
class QLineSeries;

// A chart of the current week or month under its title and the two switches "本周" and "本月":
// hours per day as a filled line, or characters per day as bars.
class StatisticChartCard : public StatisticCard {
    Q_OBJECT
public:
    enum class Kind { time, word };
    static constexpr int chartHeight = 308;

    explicit StatisticChartCard(Kind kind, QWidget* parent = nullptr);

    // The time chart: points in hours up to today.
    void setLine(const QList<QDate>& days, bool week, const QList<QPointF>& points);
    // The word chart: one bar per day.
    void setBars(const QList<QDate>& days, bool week, const QList<qreal>& heights);

    bool isWeek() const { return week_; }
    QChart* chart() const { return chart_; }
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
    void applyBarWidth();
    void applyTheme();

    Kind kind_;
    bool week_ = true;
    qreal barWidthPx_ = 0;
    qsizetype dayCount_ = 0;
    QChart* chart_;
    QChartView* view_;
    QCategoryAxis* axisX_;
    QCategoryAxis* axisY_;
    QLineSeries* line_ = nullptr;
    QAreaSeries* area_ = nullptr;
    QBarSeries* bars_ = nullptr;
    QBarSet* barSet_ = nullptr;
    MouseHover* weekSwitch_;
    MouseHover* monthSwitch_;
};

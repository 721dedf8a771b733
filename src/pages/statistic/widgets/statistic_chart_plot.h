#pragma once

#include <QColor>
#include <QList>
#include <QPair>
#include <QPointF>
#include <QString>

class QWidget;

// The drawing of a statistics chart, built as the module "statistic_chart" (Qt Charts with its
// dependencies is mapped only once the statistics page shows). It is handed everything it draws;
// all the figures are worked out by the card.
class StatisticChartPlot {
public:
    enum class Kind { line, bars };
    // Axis labels with the value each sits at.
    using Labels = QList<QPair<QString, qreal>>;
    struct Style {
        QColor accent;
        QColor labels;
        QColor grid;
        QColor axisLine;
        int labelPixelSize = 12;
    };

    virtual ~StatisticChartPlot() = default;

    // The chart's widget, owned by the plot until a layout takes it.
    virtual QWidget* widget() = 0;
    virtual void setStyle(const Style& style) = 0;
    virtual void setLeftAxis(const Labels& labels, qreal top) = 0;
    virtual void setBottomAxis(const Labels& labels, qreal from, qreal to) = 0;
    // The line chart's points.
    virtual void setLine(const QList<QPointF>& points) = 0;
    // The bar chart's bars, one per day, each `pixelWidth` wide whatever the chart's width.
    virtual void setBars(const QList<qreal>& heights, qreal pixelWidth) = 0;

    // What the chart shows, read back from it.
    virtual Labels bottomLabels() const = 0;
    virtual QStringList leftLabels() const = 0;
    virtual qreal barPixelWidth() const = 0;
};

// The module's entry point: a new plot of that kind, owned by the caller.
using CreateStatisticChartPlot = StatisticChartPlot* (*)(StatisticChartPlot::Kind kind, int animationMs);
inline constexpr char createStatisticChartPlotSymbol[] = "quillCreateStatisticChartPlot";

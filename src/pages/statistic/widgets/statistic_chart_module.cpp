// The module "statistic_chart": the statistics charts drawn with Qt Charts. Built on its own,
// linked only with Qt Widgets and Qt Charts.
#include "pages/statistic/widgets/statistic_chart_plot.h"

#include "widget/pixel_font.h"

#include <QAreaSeries>
#include <QBarSeries>
#include <QBarSet>
#include <QCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QLineSeries>
#include <QPointer>

namespace {

// Places each label at its own value instead of centring it in the span between two values.
QCategoryAxis* makeAxis() {
    auto* axis = new QCategoryAxis;
    axis->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    // Short "M/d" labels fit beside each other; Qt would otherwise elide them to "12/…" in a
    // narrow card.
    axis->setTruncateLabels(false);
    return axis;
}

// Replaces all labels. The old ones go first because a category label must be unique within the
// axis; the new ones must come in rising order of value, or QCategoryAxis refuses them. The loop
// runs over a returned copy of the list, so removing inside it does not disturb it.
void setLabels(QCategoryAxis* axis, const StatisticChartPlot::Labels& labels) {
    for (const QString& label : axis->categoriesLabels())
        axis->remove(label);
    for (const auto& [text, value] : labels)
        axis->append(text, value);
}

class ChartsPlot : public StatisticChartPlot {
public:
    ChartsPlot(Kind kind, int animationMs)
        : chart_(new QChart)
        , view_(new QChartView(chart_))
        , axisX_(makeAxis())
        , axisY_(makeAxis()) {
        chart_->legend()->hide();
        chart_->setBackgroundVisible(false);
        chart_->setMargins(QMargins(0, 6, 6, 0));
        chart_->setBackgroundRoundness(0);
        chart_->setAnimationOptions(QChart::SeriesAnimations);
        chart_->setAnimationDuration(animationMs);
        chart_->addAxis(axisX_, Qt::AlignBottom);
        chart_->addAxis(axisY_, Qt::AlignLeft);
        QAbstractSeries* series = nullptr;
        if (kind == Kind::line) {
            // Parented to the chart because QAreaSeries does not take ownership of its boundary
            // line; the area series itself passes to the chart in addSeries.
            line_ = new QLineSeries(chart_);
            area_ = new QAreaSeries(line_);
            series = area_;
        } else {
            bars_ = new QBarSeries;
            barSet_ = new QBarSet(QString());
            bars_->append(barSet_);
            series = bars_;
            // The bar width is stored as a share of a slot, so it has to be worked out again
            // whenever the plot area changes size.
            QObject::connect(chart_, &QChart::plotAreaChanged, chart_, [this] { applyBarWidth(); });
        }
        // A series can be attached only to axes of the chart it belongs to, so both axes and the
        // series are added before the attaching.
        chart_->addSeries(series);
        series->attachAxis(axisX_);
        series->attachAxis(axisY_);
        view_->setRenderHint(QPainter::Antialiasing);
        view_->setFrameShape(QFrame::NoFrame);
        view_->setStyleSheet(QStringLiteral("background: transparent"));
    }
    // If the view is already gone it took the chart with it, and chart_ must not be touched.
    // Otherwise the resize handler is cut off, because it captures this and the chart may outlive
    // the plot.
    ~ChartsPlot() override {
        // A view still without a parent is the plot's; one in a layout goes with its card.
        if (!view_)
            return;
        QObject::disconnect(chart_, nullptr, chart_, nullptr);
        if (!view_->parent())
            delete view_;
    }

    QWidget* widget() override { return view_; }

    void setStyle(const Style& style) override {
        if (area_) {
            QColor fill = style.accent;
            // Only this copy becomes translucent; the outline below keeps the full accent colour.
            fill.setAlphaF(0.4);
            area_->setBrush(fill);
            area_->setPen(QPen(style.accent, 2));
        }
        if (barSet_) {
            barSet_->setColor(style.accent);
            barSet_->setBorderColor(style.accent);
        }
        for (QCategoryAxis* axis : {axisX_, axisY_}) {
            axis->setLabelsColor(style.labels);
            axis->setGridLinePen(QPen(style.grid, 1, Qt::DashLine));
            axis->setLinePen(QPen(style.axisLine, 1));
            axis->setLabelsFont(pixelSized(axis->labelsFont(), style.labelPixelSize));
        }
    }

    void setLeftAxis(const Labels& labels, qreal top) override {
        axisY_->setStartValue(0);
        setLabels(axisY_, labels);
        axisY_->setRange(0, top);
    }

    void setBottomAxis(const Labels& labels, qreal from, qreal to) override {
        axisX_->setStartValue(from);
        setLabels(axisX_, labels);
        axisX_->setRange(from, to);
    }

    void setLine(const QList<QPointF>& points) override {
        if (line_)
            line_->replace(points);
    }

    void setBars(const QList<qreal>& heights, qreal pixelWidth) override {
        if (!barSet_)
            return;
        barWidthPx_ = pixelWidth;
        dayCount_ = heights.size();
        // With the same number of days the bars are changed in place; only a change of count, such
        // as 7 to 30, empties and refills the set.
        if (barSet_->count() != heights.size()) {
            barSet_->remove(0, barSet_->count());
            barSet_->append(heights);
        } else {
            for (qsizetype i = 0; i < heights.size(); ++i)
                barSet_->replace(i, heights[i]);
        }
        applyBarWidth();
    }

    Labels bottomLabels() const override {
        Labels out;
        for (const QString& label : axisX_->categoriesLabels())
            out.append({label, axisX_->endValue(label)});
        return out;
    }

    QStringList leftLabels() const override { return axisY_->categoriesLabels(); }

    qreal barPixelWidth() const override {
        if (!bars_ || dayCount_ == 0)
            return 0;
        // Turns the share back into pixels, so the result falls below the requested width when
        // applyBarWidth had to cap it.
        return bars_->barWidth() * chart_->plotArea().width() / qreal(dayCount_);
    }

private:
    // Converts the wanted pixels to a share of one day's slot. A plot area of 420 pixels and 7
    // days gives slots of 60, so 12 pixels become 0.2; a width beyond the slot is capped at 1.
    // This holds because the card's bottom axis for bars runs from -0.5 to last + 0.5, exactly one
    // unit per day. Before the area has a width, 1 stands in until plotAreaChanged calls again.
    void applyBarWidth() {
        if (!bars_ || dayCount_ == 0)
            return;
        // Qt sizes bars as a share of a day's slot; the design gives them in pixels.
        const qreal slot = chart_->plotArea().width() / qreal(dayCount_);
        bars_->setBarWidth(slot > 0 ? std::min(1.0, barWidthPx_ / slot) : 1.0);
    }

    QChart* chart_;
    // Becomes null when the card's layout parent deletes the view, which the destructor relies on.
    QPointer<QChartView> view_;
    QCategoryAxis* axisX_;
    QCategoryAxis* axisY_;
    QLineSeries* line_ = nullptr;
    QAreaSeries* area_ = nullptr;
    QBarSeries* bars_ = nullptr;
    QBarSet* barSet_ = nullptr;
    qreal barWidthPx_ = 0;
    qsizetype dayCount_ = 0;
};

} // namespace

// C linkage keeps the exported name unmangled; it must match createStatisticChartPlotSymbol, by
// which the card looks it up.
extern "C" Q_DECL_EXPORT StatisticChartPlot* quillCreateStatisticChartPlot(StatisticChartPlot::Kind kind,
                                                                           int animationMs) {
    return new ChartsPlot(kind, animationMs);
}

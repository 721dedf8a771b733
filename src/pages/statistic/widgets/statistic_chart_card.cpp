#include "pages/statistic/widgets/statistic_chart_card.h"

#include "appearance/theme_util.h"
#include "pages/statistic/logics/statistic_figures.h"
#include "widget/mouse_hover.h"
#include "widget/themed_label.h"

#include <QAreaSeries>
#include <QBarSeries>
#include <QBarSet>
#include <QCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QHBoxLayout>
#include <QLineSeries>
#include <QVBoxLayout>

namespace {

constexpr int timeAnimationMs = 250;
constexpr int wordAnimationMs = 150;

QCategoryAxis* makeAxis() {
    auto* axis = new QCategoryAxis;
    axis->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    // Short "M/d" labels fit beside each other; Qt would otherwise elide them to "12/…" in a
    // narrow card.
    axis->setTruncateLabels(false);
    return axis;
}

void clearLabels(QCategoryAxis* axis) {
    for (const QString& label : axis->categoriesLabels())
        axis->remove(label);
}

} // namespace

StatisticChartCard::StatisticChartCard(Kind kind, QWidget* parent)
    : StatisticCard(parent)
    , kind_(kind)
    , chart_(new QChart)
    , view_(new QChartView(chart_))
    , axisX_(makeAxis())
    , axisY_(makeAxis()) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(contentsMargins());
    column->setSpacing(10);
    auto* header = new QHBoxLayout;
    header->setSpacing(12);
    auto* title =
        new ThemedLabel(kind == Kind::time ? QStringLiteral("时长统计") : QStringLiteral("字数统计"), 16,
                        [] { return ThemeUtil::titleColor(); });
    title->setWeight(QFont::Medium);
    header->addWidget(title, 1);
    weekSwitch_ = makeSwitch(QStringLiteral("本周"), true);
    monthSwitch_ = makeSwitch(QStringLiteral("本月"), false);
    header->addWidget(weekSwitch_);
    header->addWidget(monthSwitch_);
    column->addLayout(header);

    chart_->legend()->hide();
    chart_->setBackgroundVisible(false);
    chart_->setMargins(QMargins(0, 6, 6, 0));
    chart_->setBackgroundRoundness(0);
    chart_->setAnimationOptions(QChart::SeriesAnimations);
    chart_->setAnimationDuration(kind == Kind::time ? timeAnimationMs : wordAnimationMs);
    chart_->addAxis(axisX_, Qt::AlignBottom);
    chart_->addAxis(axisY_, Qt::AlignLeft);

    const QColor accent = StatisticColors::accent();
    QAbstractSeries* series = nullptr;
    if (kind == Kind::time) {
        line_ = new QLineSeries(this);
        area_ = new QAreaSeries(line_);
        QColor fill = accent;
        fill.setAlphaF(0.4);
        area_->setBrush(fill);
        area_->setPen(QPen(accent, 2));
        series = area_;
        axisY_->setStartValue(0);
        for (int h = 0; h <= int(StatisticFigures::timeChartCapHours); ++h)
            axisY_->append(QStringLiteral("%1h").arg(h), h);
        axisY_->setRange(0, StatisticFigures::timeChartCapHours);
    } else {
        bars_ = new QBarSeries;
        barSet_ = new QBarSet(QString());
        barSet_->setColor(accent);
        barSet_->setBorderColor(accent);
        bars_->append(barSet_);
        series = bars_;
        axisY_->setStartValue(0);
        for (qint64 v = 0; v <= StatisticFigures::wordChartCap; v += 2000)
            axisY_->append(QStringLiteral("%1k").arg(v / 1000), qreal(v));
        axisY_->setRange(0, qreal(StatisticFigures::wordChartCap));
        connect(chart_, &QChart::plotAreaChanged, this, [this] { applyBarWidth(); });
    }
    chart_->addSeries(series);
    series->attachAxis(axisX_);
    series->attachAxis(axisY_);

    view_->setRenderHint(QPainter::Antialiasing);
    view_->setFixedHeight(chartHeight);
    view_->setFrameShape(QFrame::NoFrame);
    view_->setStyleSheet(QStringLiteral("background: transparent"));
    column->addWidget(view_);

    applyTheme();
    connect(ThemeUtil::notifier(), &ThemeNotifier::themeChanged, this, [this] { applyTheme(); });
}

MouseHover* StatisticChartCard::makeSwitch(const QString& text, bool week) {
    auto* label = new ThemedLabel(text, 14, [this, week] {
        return week == week_ ? ThemeUtil::titleColor() : ThemeUtil::subtitleColor();
    });
    auto* hover = new MouseHover(label, nullptr);
    hover->setOnTap([this, week](QWidget*, QPoint) { Q_EMIT weekChosen(week); });
    return hover;
}

void StatisticChartCard::applyTheme() {
    const QColor grid = ThemeUtil::containerSeparatorColor().darker(115);
    for (QCategoryAxis* axis : {axisX_, axisY_}) {
        axis->setLabelsColor(ThemeUtil::subtitleColor());
        axis->setGridLinePen(QPen(grid, 1, Qt::DashLine));
        axis->setLinePen(QPen(grid.darker(120), 1));
        QFont f = axis->labelsFont();
        f.setPixelSize(12);
        axis->setLabelsFont(f);
    }
}

void StatisticChartCard::setBottomAxis(const QList<QDate>& days, bool week) {
    week_ = week;
    weekSwitch_->content()->update();
    monthSwitch_->content()->update();
    dayCount_ = days.size();
    clearLabels(axisX_);
    // Bars sit on the whole numbers and need half a day of room on either side.
    const qreal margin = kind_ == Kind::word ? 0.5 : 0;
    const qreal last = qreal(std::max<qsizetype>(days.size() - 1, 0));
    axisX_->setStartValue(-margin);
    for (qsizetype i = 0; i < days.size(); ++i) {
        const QString label = StatisticFigures::bottomLabel(days, week, qreal(i));
        if (!label.isEmpty())
            axisX_->append(label, qreal(i));
    }
    axisX_->setRange(-margin, last + margin);
}

void StatisticChartCard::setLine(const QList<QDate>& days, bool week, const QList<QPointF>& points) {
    if (!line_)
        return;
    setBottomAxis(days, week);
    line_->replace(points);
}

void StatisticChartCard::setBars(const QList<QDate>& days, bool week, const QList<qreal>& heights) {
    if (!barSet_)
        return;
    setBottomAxis(days, week);
    barWidthPx_ = StatisticFigures::barWidth(week);
    if (barSet_->count() != heights.size()) {
        barSet_->remove(0, barSet_->count());
        barSet_->append(heights);
    } else {
        for (qsizetype i = 0; i < heights.size(); ++i)
            barSet_->replace(i, heights[i]);
    }
    applyBarWidth();
}

void StatisticChartCard::applyBarWidth() {
    if (!bars_ || dayCount_ == 0)
        return;
    // Qt sizes bars as a share of a day's slot; the design gives them in pixels.
    const qreal slot = chart_->plotArea().width() / qreal(dayCount_);
    bars_->setBarWidth(slot > 0 ? std::min(1.0, barWidthPx_ / slot) : 1.0);
}

qreal StatisticChartCard::barPixelWidth() const {
    if (!bars_ || dayCount_ == 0)
        return 0;
    return bars_->barWidth() * chart_->plotArea().width() / qreal(dayCount_);
}

QList<QPair<QString, qreal>> StatisticChartCard::bottomLabels() const {
    QList<QPair<QString, qreal>> out;
    for (const QString& label : axisX_->categoriesLabels())
        out.append({label, axisX_->endValue(label)});
    return out;
}

QStringList StatisticChartCard::leftLabels() const {
    return axisY_->categoriesLabels();
}

/*
 * Shows one figure per day, hours or characters, under a title and two period switches, either
 * through a plot made by a loaded module or, when that cannot be had, as a line of text. The
 * constructor fixes the kind and the left axis; after that each setLine or setBars call first
 * rebuilds the bottom axis and then hands over the figures. A click on a switch changes nothing
 * here: it only emits weekChosen, and the highlight moves when the next such call brings the new
 * period. Exactly one of plot_ and fallback_ is set after construction, so code that finds no plot
 * uses fallback_ unchecked.
 */
#include "pages/statistic/widgets/statistic_chart_card.h"

#include "appearance/accent_color.h"

#include "appearance/theme_util.h"
#include "pages/statistic/logics/statistic_figures.h"
#include "platform/module_loader.h"
#include "widget/mouse_hover.h"
#include "widget/themed_label.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace {

constexpr int timeAnimationMs = 250;
constexpr int wordAnimationMs = 150;

std::unique_ptr<StatisticChartPlot> loadPlot(StatisticChartCard::Kind kind) {
    // The symbol is found by name alone, so the compiler cannot check this cast: the exported
    // function must keep exactly the signature of CreateStatisticChartPlot.
    const auto create = reinterpret_cast<CreateStatisticChartPlot>(
        ModuleLoader::resolve(QStringLiteral("statistic_chart"), createStatisticChartPlotSymbol));
    if (!create)
        return nullptr;
    return std::unique_ptr<StatisticChartPlot>(kind == StatisticChartCard::Kind::time
                                                   ? create(StatisticChartPlot::Kind::line, timeAnimationMs)
                                                   : create(StatisticChartPlot::Kind::bars, wordAnimationMs));
}

} // namespace

StatisticChartCard::StatisticChartCard(Kind kind, QWidget* parent)
    : StatisticCard(parent)
    , kind_(kind)
    , plot_(loadPlot(kind)) {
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

    if (kind == Kind::time) {
        for (int h = 0; h <= int(StatisticFigures::timeChartCapHours); ++h)
            leftLabels_ << QStringLiteral("%1h").arg(h);
    } else {
        // The step of 2000 must equal the one used for the plot below, where a label's value is
        // rebuilt from its index: entry 3 reads "6k" and is placed at 3 * 2000 = 6000.
        for (qint64 v = 0; v <= StatisticFigures::wordChartCap; v += 2000)
            leftLabels_ << QStringLiteral("%1k").arg(v / 1000);
    }
    QWidget* body = nullptr;
    if (plot_) {
        StatisticChartPlot::Labels left;
        const qreal step = kind == Kind::time ? 1.0 : 2000.0;
        for (qsizetype i = 0; i < leftLabels_.size(); ++i)
            left.append({leftLabels_[i], qreal(i) * step});
        plot_->setLeftAxis(left, kind == Kind::time ? StatisticFigures::timeChartCapHours
                                                    : qreal(StatisticFigures::wordChartCap));
        body = plot_->widget();
    } else {
        fallback_ = new QLabel;
        fallback_->setWordWrap(true);
        fallback_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        body = fallback_;
    }
    body->setFixedHeight(chartHeight);
    column->addWidget(body);

    applyTheme();
    connect(ThemeUtil::notifier(), &ThemeNotifier::themeChanged, this, [this] { applyTheme(); });
}

// plot_ is destroyed here, before the QWidget base deletes the children, so its view still has a
// parent at that moment and the plot must leave it alone.
StatisticChartCard::~StatisticChartCard() = default;

MouseHover* StatisticChartCard::makeSwitch(const QString& text, bool week) {
    // The colour function compares against week_ each time it is asked, so a switch needs only a
    // repaint to change its look. With week_ false, the switch made with false gets the title
    // colour.
    auto* label = new ThemedLabel(text, 14, [this, week] {
        return week == week_ ? ThemeUtil::titleColor() : ThemeUtil::subtitleColor();
    });
    auto* hover = new MouseHover(label, nullptr);
    hover->setOnTap([this, week](QWidget*, QPoint) { Q_EMIT weekChosen(week); });
    return hover;
}

void StatisticChartCard::applyTheme() {
    // A factor above 100 darkens: the grid is a little darker than the separator, and the axis
    // line, darkened once more, stands out from the grid.
    const QColor grid = ThemeUtil::containerSeparatorColor().darker(115);
    if (plot_)
        plot_->setStyle({accentColor(), ThemeUtil::subtitleColor(), grid, grid.darker(120), 12});
    if (fallback_)
        fallback_->setStyleSheet(
            QStringLiteral("color: %1; font-size: 13px").arg(ThemeUtil::subtitleColor().name()));
}

void StatisticChartCard::setBottomAxis(const QList<QDate>& days, bool week) {
    // Set before the repaints below, because the switches' colour functions read it.
    week_ = week;
    weekSwitch_->content()->update();
    monthSwitch_->content()->update();
    bottomLabels_.clear();
    for (qsizetype i = 0; i < days.size(); ++i) {
        const QString label = StatisticFigures::bottomLabel(days, week, qreal(i));
        // A day without a label is skipped but keeps its place, since x is the day's index and not
        // the label's position in the list.
        if (!label.isEmpty())
            bottomLabels_.append({label, qreal(i)});
    }
    if (!plot_)
        return;
    // Bars sit on the whole numbers and need half a day of room on either side.
    const qreal margin = kind_ == Kind::word ? 0.5 : 0;
    // Seven days give 0 to 6 for the line and -0.5 to 6.5 for bars. With no days, last stays at 0
    // instead of becoming -1.
    const qreal last = qreal(std::max<qsizetype>(days.size() - 1, 0));
    plot_->setBottomAxis(bottomLabels_, -margin, last + margin);
}

void StatisticChartCard::setLine(const QList<QDate>& days, bool week, const QList<QPointF>& points) {
    if (kind_ != Kind::time)
        return;
    setBottomAxis(days, week);
    if (plot_) {
        plot_->setLine(points);
        return;
    }
    QStringList lines;
    for (const QPointF& p : points) {
        // x is a day index held as a real number, so it is rounded before the lookup, and points
        // outside the days are dropped. A point (2, 1.5) prints the third day with "1.5h".
        const qsizetype day = qsizetype(std::lround(p.x()));
        if (day >= 0 && day < days.size())
            lines << QStringLiteral("%1  %2h")
                         .arg(days[day].toString(QStringLiteral("M/d")))
                         .arg(p.y(), 0, 'f', 1);
    }
    fallback_->setText(lines.join(QStringLiteral("    ")));
}

void StatisticChartCard::setBars(const QList<QDate>& days, bool week, const QList<qreal>& heights) {
    if (kind_ != Kind::word)
        return;
    setBottomAxis(days, week);
    if (plot_) {
        plot_->setBars(heights, StatisticFigures::barWidth(week));
        return;
    }
    QStringList lines;
    // Stops at the shorter list, so a mismatch in length drops entries instead of reading past the
    // end.
    for (qsizetype i = 0; i < heights.size() && i < days.size(); ++i)
        lines
            << QStringLiteral("%1  %2").arg(days[i].toString(QStringLiteral("M/d"))).arg(qint64(heights[i]));
    fallback_->setText(lines.join(QStringLiteral("    ")));
}

qreal StatisticChartCard::barPixelWidth() const {
    return plot_ ? plot_->barPixelWidth() : 0;
}

QList<QPair<QString, qreal>> StatisticChartCard::bottomLabels() const {
    return plot_ ? plot_->bottomLabels() : bottomLabels_;
}

QStringList StatisticChartCard::leftLabels() const {
    return plot_ ? plot_->leftLabels() : leftLabels_;
}

QString StatisticChartCard::fallbackText() const {
    return fallback_ ? fallback_->text() : QString();
}

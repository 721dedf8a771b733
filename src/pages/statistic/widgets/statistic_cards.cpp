/*
 * Builds the statistics cards out of custom-painted text lines. A line is a list of runs, each
 * with a text, a colour function and an optional size; the cards only put runs together, while
 * StatisticTextLine measures, aligns and shortens them. Colours are passed as functions and called
 * during painting, so a repaint after a theme change uses the new colours without setting the runs
 * again. Measuring and painting both take their fonts from fontOf, and the decision to shorten a
 * line relies on that.
 */
#include "pages/statistic/widgets/statistic_cards.h"

#include "appearance/accent_color.h"
#include "appearance/theme_util.h"
#include "base/time_util.h"
#include "pages/statistic/logics/statistic_figures.h"
#include "widget/pixel_font.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace StatisticColors {
QColor label() {
    return ThemeUtil::subtitleColor();
}
QColor value() {
    return ThemeUtil::titleColor();
}
QColor disabledDay() {
    // The light grey of the light theme is as bright as the dark theme's own text; there the
    // title colour is faded instead.
    if (!ThemeUtil::isDarkMode())
        return QColor::fromRgba(0xFFCCCCCC);
    QColor faded = ThemeUtil::titleColor();
    faded.setAlphaF(0.3);
    return faded;
}
} // namespace StatisticColors

StatisticCard::StatisticCard(QWidget* parent)
    : QWidget(parent) {
    // A layout set on the card stays inside these margins, while paintEvent works from rect() and
    // so fills the area under them too.
    setContentsMargins(padding, padding, padding, padding);
}

void StatisticCard::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The shadow sits inside the widget's box, so neighbouring cards never cover it: two
    // faint outlines under the card, a little lower than it.
    const QRectF card = QRectF(rect()).adjusted(2, 1, -2, -3);
    QColor shadow = ThemeUtil::containerShadowColor();
    // Kept apart because setAlpha overwrites the colour's own alpha, and both outlines are derived
    // from the original value.
    const int alpha = shadow.alpha();
    // The wider outline comes first with a fifth of the alpha, then the narrower with a third.
    // Grown by 2 and moved down by 1, the wider one reaches exactly the widget's edges, which is
    // what the card's insets of 2, 1, 2 and 3 leave room for.
    for (int i = 2; i >= 1; --i) {
        shadow.setAlpha(alpha / (2 * i + 1));
        QPainterPath ring;
        ring.addRoundedRect(card.adjusted(-i, -i + 1, i, i + 1), radius + i, radius + i);
        p.fillPath(ring, shadow);
    }
    QPainterPath path;
    path.addRoundedRect(card, radius, radius);
    p.fillPath(path, ThemeUtil::containerColor());
}

StatisticTextLine::StatisticTextLine(int pixelSize, QWidget* parent)
    : QWidget(parent) {
    setFont(pixelSized(font(), pixelSize));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void StatisticTextLine::setRuns(QList<Run> runs) {
    runs_ = std::move(runs);
    // Painted text is invisible to assistive tools, so the joined runs serve as the accessible
    // name. The geometry is updated because width and height both depend on the runs.
    setAccessibleName(text());
    updateGeometry();
    update();
}

QString StatisticTextLine::text() const {
    QString all;
    for (const Run& run : runs_)
        all += run.text;
    return all;
}

QFont StatisticTextLine::fontOf(const Run& run) const {
    // A size of 0 means the line's own font.
    return run.pixelSize > 0 ? pixelSized(font(), run.pixelSize) : font();
}

int StatisticTextLine::lineHeight() const {
    // Starting from the line's own font keeps a line without runs from collapsing to no height.
    int h = fontMetrics().height();
    for (const Run& run : runs_)
        h = std::max(h, QFontMetrics(fontOf(run)).height());
    return h;
}

QSize StatisticTextLine::sizeHint() const {
    int w = 0;
    for (const Run& run : runs_)
        w += QFontMetrics(fontOf(run)).horizontalAdvance(run.text);
    return {w, lineHeight()};
}

QSize StatisticTextLine::minimumSizeHint() const {
    // A width of 0 lets a layout squeeze the line below its text; paintEvent then shortens it.
    return {0, lineHeight()};
}

void StatisticTextLine::paintEvent(QPaintEvent*) {
    QPainter p(this);
    int ascent = 0;
    int descent = 0;
    for (const Run& run : runs_) {
        const QFontMetrics fm(fontOf(run));
        ascent = std::max(ascent, fm.ascent());
        descent = std::max(descent, fm.descent());
    }
    // Runs of different sizes share one baseline, centred as a whole.
    const int baseline = (height() - ascent - descent) / 2 + ascent;
    // Settled for the whole line first, so that the last run of a line that fits is not cut to
    // reserve room for an ellipsis.
    const bool fits = sizeHint().width() <= width();
    int x = 0;
    for (const Run& run : runs_) {
        const QFont f = fontOf(run);
        const QFontMetrics fm(f);
        const int advance = fm.horizontalAdvance(run.text);
        const int ellipsis = fm.horizontalAdvance(QStringLiteral("…"));
        p.setFont(f);
        p.setPen(run.color ? run.color() : QColor(Qt::black));
        // In a line that is too long, a run is drawn whole only if an ellipsis still fits after
        // it. With a width of 100, runs of 60 and 50 and an ellipsis of 10, the first is drawn and
        // the second is cut to the remaining 40.
        if (fits || x + advance + ellipsis <= width()) {
            p.drawText(QPoint(x, baseline), run.text);
            x += advance;
            continue;
        }
        // The run that does not fit takes the ellipsis; the rest of the line is dropped.
        const QString cut = fm.elidedText(run.text, Qt::ElideRight, std::max(0, width() - x));
        // elidedText may return nothing when the space is too narrow; the ellipsis is drawn even
        // then, to show that text is missing.
        p.drawText(QPoint(x, baseline), cut.isEmpty() ? QStringLiteral("…") : cut);
        break;
    }
}

namespace {

StatisticTextLine::Run labelRun(const QString& text, int pixelSize = 0) {
    return {text, StatisticColors::label, pixelSize};
}

StatisticTextLine::Run valueRun(const QString& text) {
    return {text, StatisticColors::value, 0};
}

} // namespace

StatisticPeriodCard::StatisticPeriodCard(const QString& label, QWidget* parent)
    : StatisticCard(parent)
    , words_(new StatisticTextLine(13))
    , time_(new StatisticTextLine(13))
    , speed_(new StatisticTextLine(13)) {
    // The card's own contents margins are the padding already; the layout adds none, or the lines
    // lose another 30 px and cut five-digit figures at the default window size.
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    setAccessibleName(label);
    auto* name = new StatisticTextLine(15);
    name->setRuns({{label, [] { return accentColor(); }}});
    // A fixed width makes the figures start at the same x in each card of this kind, whatever the
    // label's length.
    name->setFixedWidth(labelColumnWidth);
    row->addWidget(name, 0, Qt::AlignVCenter);
    auto* lines = new QVBoxLayout;
    lines->setSpacing(6);
    for (StatisticTextLine* line : {words_, time_, speed_})
        lines->addWidget(line);
    // The lines were created without a parent; adding their layout to the card's row makes them
    // children of the card, which then owns them.
    row->addLayout(lines, 1);
    // Fills the lines so that labels and height are there before the first sums arrive.
    setRow(StatisticFigures::emptyRow());
}

void StatisticPeriodCard::setRow(const StatisticEntity& row) {
    words_->setRuns({labelRun(QStringLiteral("字数: ")), valueRun(QString::number(row.inputWordCount)),
                     labelRun(QStringLiteral(" 字"))});
    time_->setRuns(
        {labelRun(QStringLiteral("时长: ")), valueRun(TimeUtil::secondsToFormattedString(row.inputSeconds))});
    // Speed is derived from the row: 1500 characters in 1800 seconds show as 3000, while 10 in one
    // second would be 36000 and show as the cap of 10000.
    speed_->setRuns({labelRun(QStringLiteral("速度: ")),
                     valueRun(QString::number(StatisticFigures::speed(row))),
                     labelRun(QStringLiteral(" 字 / 时"))});
}

// The joined runs without styling, such as "字数: 1500 字".
QString StatisticPeriodCard::wordLine() const {
    return words_->text();
}

QString StatisticPeriodCard::timeLine() const {
    return time_->text();
}

QString StatisticPeriodCard::speedLine() const {
    return speed_->text();
}

StatisticInfoCard::StatisticInfoCard(const QStringList& labels, QWidget* parent)
    : StatisticCard(parent) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(contentsMargins());
    row->setSpacing(10);
    for (const QString& text : labels) {
        auto* column = new QVBoxLayout;
        column->setSpacing(8);
        auto* label = new StatisticTextLine(13);
        label->setRuns({{text, [] { return accentColor(); }}});
        auto* value = new StatisticTextLine(valuePixelSize);
        column->addWidget(label);
        column->addWidget(value);
        row->addLayout(column, 1);
        // Appended in label order, so the position of a label is the column number that setValue
        // and valueText expect.
        values_.append(value);
    }
}

void StatisticInfoCard::setValue(int column, const QStringList& valueAndUnits) {
    if (column < 0 || column >= values_.size())
        return;
    QList<StatisticTextLine::Run> runs;
    // Even entries are values in the line's large font, odd ones units in the small label style:
    // "2", "时", "5", "分" alternates large and small. An empty list clears the column.
    for (qsizetype i = 0; i < valueAndUnits.size(); ++i)
        runs.append(i % 2 == 0 ? valueRun(valueAndUnits[i]) : labelRun(valueAndUnits[i], unitPixelSize));
    values_[column]->setRuns(std::move(runs));
}

QString StatisticInfoCard::valueText(int column) const {
    return column >= 0 && column < values_.size() ? values_[column]->text() : QString();
}

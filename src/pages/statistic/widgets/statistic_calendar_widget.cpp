/*
 * Draws one month as a grid and turns mouse positions back into days. focusedDay_ decides the
 * month shown, and the title, row count, height and chevron states follow from it. dayRect maps a
 * day to its cell and dayAt goes the other way, so a change to the layout has to be made in both.
 * A new selection starts a fade whose progress is stored in selectionProgress_ and read by
 * paintDay at each repaint.
 */
#include "pages/statistic/widgets/statistic_calendar_widget.h"

#include "appearance/accent_color.h"

#include "appearance/theme_util.h"
#include "pages/statistic/widgets/statistic_cards.h"
#include "widget/pixel_font.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>

#include <algorithm>

namespace {

// Indexed by column, so the order must match leadingBlanks, where Monday is 0.
const QStringList weekdayNames = {QStringLiteral("周一"), QStringLiteral("周二"), QStringLiteral("周三"),
                                  QStringLiteral("周四"), QStringLiteral("周五"), QStringLiteral("周六"),
                                  QStringLiteral("周日")};

} // namespace

// An invalid focused day falls back to today. The lower bound is the earlier of firstDay and today
// because std::clamp needs its bounds in order, which a clock set before 2023 would break.
StatisticCalendarWidget::StatisticCalendarWidget(const QDate& today, const QDate& focusedDay,
                                                 const QDate& selectedDay, MarkerSource markers,
                                                 QWidget* parent)
    : QWidget(parent)
    , today_(today)
    , focusedDay_(std::clamp(focusedDay.isValid() ? focusedDay : today, std::min(firstDay(), today), today))
    , selectedDay_(selectedDay)
    , markers_(std::move(markers))
    , selection_(new QVariantAnimation(this)) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Without tracking, move events arrive only while a button is held, and the cursor could not
    // change on hover.
    setMouseTracking(true);
    selection_->setDuration(animationMs);
    selection_->setStartValue(0.0);
    selection_->setEndValue(1.0);
    connect(selection_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        selectionProgress_ = v.toReal();
        update();
    });
}

QString StatisticCalendarWidget::headerTitle() const {
    return QStringLiteral("%1年%2月").arg(focusedDay_.year()).arg(focusedDay_.month());
}

void StatisticCalendarWidget::setSelectedDay(const QDate& day) {
    if (day == selectedDay_)
        return;
    // paintDay fades this day out while the new one fades in. Only one earlier day is kept, so a
    // selection made during a fade drops the oldest circle at once.
    previousSelected_ = selectedDay_;
    selectedDay_ = day;
    // Starting a running animation does nothing, so it is stopped first; the progress is reset so
    // that a repaint before the first step does not show the new circle at full strength.
    selection_->stop();
    selectionProgress_ = 0;
    selection_->start();
    update();
}

void StatisticCalendarWidget::setToday(const QDate& today) {
    today_ = today;
    update();
}

// firstDay is itself the first of a month, so January 2023 compares equal and gives false, while
// February gives true.
bool StatisticCalendarWidget::canGoPrevious() const {
    return monthStart() > firstDay();
}

// The next month is open once its first day has come: on 31 May, April can move on to 1 May, but
// May cannot move on to 1 June.
bool StatisticCalendarWidget::canGoNext() const {
    return monthStart().addMonths(1) <= today_;
}

void StatisticCalendarWidget::previousPage() {
    if (canGoPrevious())
        goToMonth(monthStart().addMonths(-1));
}

void StatisticCalendarWidget::nextPage() {
    if (canGoNext())
        goToMonth(monthStart().addMonths(1));
}

void StatisticCalendarWidget::goToMonth(const QDate& firstOfMonth) {
    focusedDay_ = std::clamp(firstOfMonth, firstDay(), today_);
    // Months take four to six rows, so the preferred height may differ from that of the month just
    // left.
    updateGeometry();
    update();
    Q_EMIT pageChanged(focusedDay_);
}

bool StatisticCalendarWidget::isEnabledDay(const QDate& day) const {
    return day.isValid() && day >= firstDay() && day <= today_;
}

int StatisticCalendarWidget::rowCount() const {
    // Adding 6 rounds the division up. A 31-day month starting on Saturday has 5 blanks: (5 + 31 +
    // 6) / 7 = 6 rows.
    return (leadingBlanks() + monthStart().daysInMonth() + 6) / 7;
}

QRect StatisticCalendarWidget::dayRect(const QDate& day) const {
    const QDate first = monthStart();
    if (day.year() != first.year() || day.month() != first.month())
        return {};
    // With the 1st on a Wednesday there are 2 blanks, so the 15th is cell 2 + 15 - 1 = 16: row 2,
    // column 2, again a Wednesday.
    const int cell = leadingBlanks() + day.day() - 1;
    const qreal w = columnWidth();
    // Both edges are rounded from the exact column width, so neighbouring cells meet without gaps.
    // At a width of 340 the first two columns span 0 to 49 and 49 to 97.
    const int left = int(std::lround((cell % 7) * w));
    const int right = int(std::lround((cell % 7 + 1) * w));
    return {left, headerHeight + weekdayRowHeight + (cell / 7) * dayRowHeight, right - left, dayRowHeight};
}

QDate StatisticCalendarWidget::dayAt(const QPoint& pos) const {
    const int top = headerHeight + weekdayRowHeight;
    // Points above the grid must be refused before the division: it truncates towards zero, so 10
    // px above would count as row 0.
    if (pos.y() < top || pos.x() < 0 || pos.x() >= width() || width() <= 0)
        return {};
    const int row = (pos.y() - top) / dayRowHeight;
    const int column = std::min(6, int(pos.x() / columnWidth()));
    // Zero-based day of the month: row 2, column 2 with 2 blanks gives 14, the 15th. Cells before
    // the 1st come out negative and those after the month's end too large.
    const int index = row * 7 + column - leadingBlanks();
    if (row >= rowCount() || index < 0 || index >= monthStart().daysInMonth())
        return {};
    return monthStart().addDays(index);
}

QRect StatisticCalendarWidget::previousChevronRect() const {
    return {0, 0, chevronWidth, headerHeight};
}

QRect StatisticCalendarWidget::nextChevronRect() const {
    return {width() - chevronWidth, 0, chevronWidth, headerHeight};
}

QSize StatisticCalendarWidget::sizeHint() const {
    // The height depends on the shown month: five rows give 50 + 18 + 5 * 52 = 328.
    return {7 * 48, headerHeight + weekdayRowHeight + rowCount() * dayRowHeight};
}

QSize StatisticCalendarWidget::minimumSizeHint() const {
    return {7 * 32, sizeHint().height()};
}

void StatisticCalendarWidget::mousePressEvent(QMouseEvent* event) {
    pressPos_ = event->position().toPoint();
}

void StatisticCalendarWidget::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton)
        return;
    const QPoint pos = event->position().toPoint();
    // Press and release must hit the same target, so dragging off before letting go cancels the
    // click.
    if (previousChevronRect().contains(pos) && previousChevronRect().contains(pressPos_)) {
        previousPage();
        return;
    }
    if (nextChevronRect().contains(pos) && nextChevronRect().contains(pressPos_)) {
        nextPage();
        return;
    }
    const QDate day = dayAt(pos);
    // The enabled check comes first because two points outside the days both give an invalid date
    // and would compare equal.
    if (!isEnabledDay(day) || day != dayAt(pressPos_))
        return;
    // dayAt returns only days of the shown month, so this cannot change the page and needs no new
    // layout.
    focusedDay_ = day;
    Q_EMIT daySelected(day, day);
}

void StatisticCalendarWidget::mouseMoveEvent(QMouseEvent* event) {
    const QPoint pos = event->position().toPoint();
    // The same conditions that make a click take effect, so the hand never appears over a chevron
    // at the end of the range or over a future day.
    const bool clickable = (previousChevronRect().contains(pos) && canGoPrevious()) ||
                           (nextChevronRect().contains(pos) && canGoNext()) || isEnabledDay(dayAt(pos));
    setCursor(clickable ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

void StatisticCalendarWidget::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    paintHeader(p);
    p.setFont(pixelFont(font(), 12));
    p.setPen(ThemeUtil::titleColor());
    for (int c = 0; c < 7; ++c) {
        const QRectF cell(c * columnWidth(), headerHeight, columnWidth(), weekdayRowHeight);
        p.drawText(cell, Qt::AlignCenter, weekdayNames[c]);
    }
    const QDate first = monthStart();
    for (int i = 0; i < first.daysInMonth(); ++i)
        paintDay(p, first.addDays(i));
}

void StatisticCalendarWidget::paintHeader(QPainter& p) {
    p.setFont(pixelFont(font(), 17, QFont::DemiBold));
    p.setPen(ThemeUtil::titleColor());
    p.drawText(QRect(0, 0, width(), headerHeight), Qt::AlignCenter, headerTitle());
    const auto chevron = [&](const QRect& area, bool left, bool enabled) {
        p.save();
        p.setPen(QPen(enabled ? ThemeUtil::titleColor() : StatisticColors::disabledDay(), 2, Qt::SolidLine,
                      Qt::RoundCap, Qt::RoundJoin));
        const QPointF c = QRectF(area).center();
        const qreal dx = left ? -3.5 : 3.5; // the tip's side
        p.drawPolyline(QList<QPointF>{c + QPointF(-dx, -7), c + QPointF(dx, 0), c + QPointF(-dx, 7)});
        p.restore();
    };
    chevron(previousChevronRect(), true, canGoPrevious());
    chevron(nextChevronRect(), false, canGoNext());
}

void StatisticCalendarWidget::paintDay(QPainter& p, const QDate& day) {
    const QRect cell = dayRect(day);
    // QRect::center() counts to the last pixel: a 48 px cell at 0 gives 23, and the 1 added makes
    // it 24, its true middle. The 32 px circle then spans 8 to 40.
    const QRectF circle(cell.center().x() + 1 - circleDiameter / 2.0, cell.top() + 4, circleDiameter,
                        circleDiameter);
    const bool enabled = isEnabledDay(day);
    const bool isToday = day == today_;
    const bool selected = day == selectedDay_;
    QColor accent = accentColor();

    // The circles fade between the old and the new selection.
    qreal selectedOpacity = 0;
    // When the fade is over the progress is 1, so the previous day's opacity is 0 and its circle
    // is no longer drawn.
    if (selected)
        selectedOpacity = selectionProgress_;
    else if (day == previousSelected_)
        selectedOpacity = 1 - selectionProgress_;
    // Today's faint circle gives way as the selection covers it: halfway through the fade its
    // alpha is 0.4 * 0.5 = 0.2, and at the end it is 0.
    if (isToday) {
        QColor faint = accent;
        faint.setAlphaF(0.4 * (1 - selectedOpacity));
        p.setPen(Qt::NoPen);
        p.setBrush(faint);
        p.drawEllipse(circle);
    }
    if (selectedOpacity > 0) {
        QColor full = accent;
        full.setAlphaF(selectedOpacity);
        p.setPen(Qt::NoPen);
        p.setBrush(full);
        p.drawEllipse(circle);
    }

    // The number's colour and text switch at once; only the circles fade.
    QColor numberColor = ThemeUtil::titleColor();
    if (!enabled)
        numberColor = StatisticColors::disabledDay();
    else if (selected || isToday)
        numberColor = Qt::white;
    p.setFont(pixelFont(font(), 15));
    p.setPen(numberColor);
    const QString number = selected && isToday ? QStringLiteral("今") : QString::number(day.day());
    p.drawText(circle, Qt::AlignCenter, number);

    if (!enabled)
        return;
    // Calling an empty std::function would throw, so without a source the day shows 0 in the label
    // colour.
    const qint64 characters = markers_ ? markers_(day) : 0;
    p.setFont(pixelFont(font(), 11));
    p.setPen(characters < 1 ? StatisticColors::label() : accent);
    p.drawText(QRectF(cell.left(), circle.bottom() + 1, cell.width(), cell.bottom() - circle.bottom()),
               Qt::AlignHCenter | Qt::AlignTop, QString::number(characters));
}

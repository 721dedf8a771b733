#pragma once

#include <QDate>
#include <QWidget>

#include <functional>

class QVariantAnimation;

// A month of days, Monday first, from 1 January 2023 to today, with the characters written under
// every day. The month changes only through the header's chevrons; days after today are drawn
// disabled and cannot be chosen. The selection itself is the owner's: a tap reports the day, and
// the owner answers with setSelectedDay.
class StatisticCalendarWidget : public QWidget {
    Q_OBJECT
public:
    static constexpr int headerHeight = 50;
    static constexpr int weekdayRowHeight = 18;
    static constexpr int dayRowHeight = 52;
    static constexpr int chevronWidth = 44;
    static constexpr int circleDiameter = 32;
    static constexpr int animationMs = 250;

    // The characters written on a day.
    using MarkerSource = std::function<qint64(const QDate&)>;

    static QDate firstDay() { return {2023, 1, 1}; }

    StatisticCalendarWidget(const QDate& today, const QDate& focusedDay, const QDate& selectedDay,
                            MarkerSource markers, QWidget* parent = nullptr);

    QDate today() const { return today_; }
    QDate focusedDay() const { return focusedDay_; }
    QDate selectedDay() const { return selectedDay_; }
    QString headerTitle() const;

    void setSelectedDay(const QDate& day);
    // After a reload: repaints the markers, and a reload after midnight moves the end of the range.
    void setToday(const QDate& today);

    bool canGoPrevious() const;
    bool canGoNext() const;
    // Move one month; nothing happens at the ends of the range.
    void previousPage();
    void nextPage();

    bool isEnabledDay(const QDate& day) const;
    // The shown month's day under a point of the widget, or an invalid date.
    QDate dayAt(const QPoint& pos) const;
    QRect dayRect(const QDate& day) const;
    QRect previousChevronRect() const;
    QRect nextChevronRect() const;
    int rowCount() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

Q_SIGNALS:
    // A tap on an enabled day; the calendar focuses the tapped day.
    void daySelected(const QDate& day, const QDate& focusedDay);
    // The month changed; `focusedDay` is the new month's first day within the range.
    void pageChanged(const QDate& focusedDay);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    QDate monthStart() const { return {focusedDay_.year(), focusedDay_.month(), 1}; }
    // Columns before the 1st: Monday 0 … Sunday 6.
    int leadingBlanks() const { return monthStart().dayOfWeek() - 1; }
    qreal columnWidth() const { return width() / 7.0; }
    void goToMonth(const QDate& firstOfMonth);
    void paintHeader(QPainter& p);
    void paintDay(QPainter& p, const QDate& day);

    QDate today_;
    QDate focusedDay_;
    QDate selectedDay_;
    QDate previousSelected_;
    MarkerSource markers_;
    QVariantAnimation* selection_;
    qreal selectionProgress_ = 1;
    QPoint pressPos_;
};

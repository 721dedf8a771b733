#pragma once

#include <QDate>
#include <QDateTime>
#include <QStringList>

// The date picker's state: year, month and day lists; a change of year or month limits the day to
// the days of that month.
class SelectDateLogic {
public:
    static constexpr int firstYear = 1990;

    explicit SelectDateLogic(const QDateTime& initial);

    int year() const { return year_; }
    int month() const { return month_; }
    int day() const { return day_; }

    // "1990" ... the current year of `today`.
    static QStringList yearList(const QDate& today);
    static QStringList monthList();
    QStringList dayList() const;
    // The row whose text is the field's number, -1 when it is not in the list.
    static int markedRow(const QStringList& items, int value);

    void chooseYear(int row);
    void chooseMonth(int row);
    void chooseDay(int row);

    static int daysInMonth(int year, int month);
    QDate date() const { return QDate(year_, month_, day_); }
    QDateTime result() const { return QDateTime(date(), QTime(0, 0)); }

private:
    void limitDay();

    int year_;
    int month_;
    int day_;
};

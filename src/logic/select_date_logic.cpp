/*
 * Converts between list rows and a year, month and day, and builds the texts of the three lists.
 * Each choice of year or month ends in limitDay, so the day never exceeds the length of the chosen
 * month.
 */
#include "logic/select_date_logic.h"

#include <algorithm>

SelectDateLogic::SelectDateLogic(const QDateTime& initial) {
    const QDate d = initial.toLocalTime().date();
    // An invalid initial date falls back to 1 January 1970. The year list starts at 1990, so
    // markedRow finds no row for that year.
    year_ = d.isValid() ? d.year() : 1970;
    month_ = d.isValid() ? d.month() : 1;
    day_ = d.isValid() ? d.day() : 1;
}

QStringList SelectDateLogic::yearList(const QDate& today) {
    QStringList years;
    for (int y = firstYear; y <= today.year(); ++y)
        years << QString::number(y);
    return years;
}

QStringList SelectDateLogic::monthList() {
    QStringList months;
    for (int m = 1; m <= 12; ++m)
        months << QString::number(m);
    return months;
}

QStringList SelectDateLogic::dayList() const {
    QStringList days;
    for (int d = 1; d <= daysInMonth(year_, month_); ++d)
        days << QString::number(d);
    return days;
}

int SelectDateLogic::markedRow(const QStringList& items, int value) {
    return int(items.indexOf(QString::number(value)));
}

void SelectDateLogic::chooseYear(int row) {
    // Rows count from firstYear: row 0 is 1990, row 34 is 2024.
    year_ = firstYear + row;
    limitDay();
}

void SelectDateLogic::chooseMonth(int row) {
    month_ = std::clamp(row + 1, 1, 12);
    limitDay();
}

void SelectDateLogic::chooseDay(int row) {
    day_ = std::clamp(row + 1, 1, daysInMonth(year_, month_));
}

int SelectDateLogic::daysInMonth(int year, int month) {
    switch (month) {
    case 2:
        // 2024 and 2000 have 29 days in February, 2023 and 1900 have 28.
        return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0 ? 29 : 28;
    case 4:
    case 6:
    case 9:
    case 11:
        return 30;
    default:
        return 31;
    }
}

void SelectDateLogic::limitDay() {
    // The 31st becomes the 28th when February 2023 is chosen, and stays the 28th when March
    // follows.
    day_ = std::min(day_, daysInMonth(year_, month_));
}

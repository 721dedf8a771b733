#pragma once

#include "entity/json_convert.h"
#include "entity/required.h"

#include <QDate>

// The figures of one writing session; a row of book_statistic.
struct StatisticEntity {
    static constexpr const char* typeName = "StatisticEntity";

    Required<QString> id;
    qint64 userId = 0;
    qint64 inputSeconds = 0;
    qint64 inputWordCount = 0;
    qint64 usn = 0;
    qint64 dirty = 0;
    qint64 createdAt = 0;
    qint64 updatedAt = 0;

    // Held in memory only: on the per-day sums, the local day they sum up; invalid elsewhere.
    QDate day;

    static StatisticEntity fromJson(const Json& map);
    JsonResult toJson() const;
};

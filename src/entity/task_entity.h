#pragma once

#include "entity/json_convert.h"

#include <QString>

#include <optional>

// A task of the points centre.
struct TaskEntity {
    static constexpr const char* typeName = "TaskEntity";

    std::optional<QString> taskName;
    // "1" daily, "2" one-time.
    std::optional<QString> taskType;
    std::optional<QString> routeName;
    std::optional<qint64> awardGold;
    // Progress so far; done when it equals count.
    std::optional<qint64> currentCount;
    std::optional<qint64> count;

    static TaskEntity fromJson(const Json& map);
    JsonResult toJson() const;
};

#pragma once

#include "entity/json_convert.h"

#include <QString>

#include <optional>

// The level record inside the user's profile. Of its per-level figures only trashPeriod is used
// here; the others are kept as the server sends them.
struct VipLevelEntity {
    static constexpr const char* typeName = "VipLevelEntity";

    std::optional<QString> name;
    std::optional<QString> icon;
    std::optional<qint64> level;
    std::optional<qint64> vipExpStart;
    std::optional<qint64> vipExpEnd;
    std::optional<qint64> deviceCount;
    std::optional<qint64> syncPoint;
    // Days that trashed books and chapters stay in the trash.
    std::optional<qint64> trashPeriod;
    std::optional<qint64> roomMaxUserCount;
    std::optional<qint64> customFontCount;

    static VipLevelEntity fromJson(const Json& map);
    JsonResult toJson() const;
};

#pragma once

#include "entity/json_convert.h"

#include <QString>

#include <optional>

// One past contest of the user; every field may be missing.
struct RoomPkRecordEntity {
    static constexpr const char* typeName = "RoomPkRecordEntity";

    std::optional<qint64> id;
    std::optional<qint64> userId;
    std::optional<QString> participate;
    std::optional<QString> progress;
    // The room's mode.
    std::optional<QString> roomMode;
    // "1" completed; anything else abstained.
    std::optional<QString> status;
    std::optional<QString> createdAt;
    std::optional<QString> updatedAt;

    static RoomPkRecordEntity fromJson(const Json& map);
    JsonResult toJson() const;
};

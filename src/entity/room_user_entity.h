#pragma once

#include "entity/json_convert.h"

#include <QString>

#include <optional>

// A member of a writing room; every field may be missing.
struct RoomUserEntity {
    static constexpr const char* typeName = "RoomUserEntity";

    // The seat.
    std::optional<qint64> id;
    std::optional<qint64> roomId;
    std::optional<qint64> userId;
    std::optional<QString> userNick;
    std::optional<QString> userAvatar;
    std::optional<qint64> deviceId;
    std::optional<QString> deviceName;
    // The device the member sits at.
    std::optional<QString> deviceUuid;
    // Characters written in the contest.
    std::optional<qint64> wordCount;
    // "1" joined, "2" ready, "3" writing, "4" finished, "6" abstained.
    std::optional<QString> status;
    std::optional<qint64> joinIndex;
    std::optional<QString> lastWriteAt;
    std::optional<QString> createdAt;
    std::optional<QString> updatedAt;

    static RoomUserEntity fromJson(const Json& map);
    JsonResult toJson() const;
};

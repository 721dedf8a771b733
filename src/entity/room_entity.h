#pragma once

#include "entity/room_user_entity.h"

#include <QList>

// A writing room; every field may be missing. Codes (mode, status) are texts as the server
// sends them.
struct RoomEntity {
    static constexpr const char* typeName = "RoomEntity";

    // The room number, also shown and shared.
    std::optional<qint64> id;
    std::optional<qint64> ownerUserId;
    std::optional<QString> name;
    std::optional<QString> remark;
    std::optional<qint64> maxUserCount;
    // "1" word-count contest (target in characters), "2" time contest (target in minutes).
    std::optional<QString> mode;
    std::optional<qint64> target;
    // Empty, or the 6-digit join password.
    std::optional<QString> password;
    // "1" waiting, "2" running, "3" ended.
    std::optional<QString> status;
    // Minutes after creation at which the contest starts by itself.
    std::optional<qint64> autoStart;
    std::optional<QString> startedAt;
    std::optional<QString> createdAt;
    std::optional<QString> updatedAt;

    // Held in memory only: the members, in the server's order.
    QList<RoomUserEntity> roomUserList;

    static RoomEntity fromJson(const Json& map);
    JsonResult toJson() const;

    // A room with its members from a reply {"room": {...}, "roomUserList": [{...}, ...]}. Nothing,
    // with the reason in `error`, when "room" is not a map, "roomUserList" is not a list or one
    // of its members is not a map.
    static std::optional<RoomEntity> fromResponseData(const Json& data, QString* error = nullptr);
};

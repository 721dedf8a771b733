#pragma once

#include "entity/user_entity.h"

// A line of a room's chat.
struct RoomMessageEntity {
    static constexpr const char* typeName = "RoomMessageEntity";

    std::optional<QString> content;
    // The sender; missing for system lines.
    std::optional<UserEntity> fromUser;
    // "1" and "2" are chat lines (the client makes "2" for countdown lines), anything else a
    // centred notice (the client makes "3").
    std::optional<QString> type;
    // Local time "yyyy-MM-dd HH:mm:ss" for messages made by the client.
    std::optional<QString> time;

    static RoomMessageEntity fromJson(const Json& map);
    JsonResult toJson() const;

    // A message made by the client: no sender, stamped with the current local time.
    static RoomMessageEntity createMessage(const QString& content, const QString& type);
};

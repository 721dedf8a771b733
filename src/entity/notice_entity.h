#pragma once

#include "entity/json_convert.h"

#include <QString>

#include <optional>

// A notice of the paged notice list.
struct NoticeEntity {
    static constexpr const char* typeName = "NoticeEntity";

    // The ids already seen are remembered in the settings store.
    std::optional<qint64> id;
    std::optional<QString> title;
    // Opened in the external browser on a click.
    std::optional<QString> url;
    std::optional<QString> imgUrl;
    // Date-and-time text; once past, a click shows "活动已结束".
    std::optional<QString> endAt;
    std::optional<QString> createdAt;
    std::optional<QString> updatedAt;

    static NoticeEntity fromJson(const Json& map);
    JsonResult toJson() const;
};

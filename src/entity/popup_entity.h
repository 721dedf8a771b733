#pragma once

#include "entity/json_convert.h"

#include <QString>

#include <optional>

// The server's active popup. The server declares its keys alphabetically and so do we.
struct PopupEntity {
    static constexpr const char* typeName = "PopupEntity";

    std::optional<QString> content;
    std::optional<QString> createdAt;
    std::optional<QString> endAt;
    // Shown once: "popup_" + id is remembered.
    std::optional<qint64> id;
    std::optional<QString> startAt;
    std::optional<QString> status;
    std::optional<QString> title;
    std::optional<QString> updatedAt;
    std::optional<QString> url;

    static PopupEntity fromJson(const Json& map);
    JsonResult toJson() const;
};

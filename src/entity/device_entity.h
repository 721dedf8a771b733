#pragma once

#include "entity/json_convert.h"

#include <QString>

#include <optional>

// A device logged in to the account, as the device list reports it.
struct DeviceEntity {
    static constexpr const char* typeName = "DeviceEntity";

    std::optional<qint64> id;
    std::optional<qint64> userId;
    // The device's name or the user's note for it.
    std::optional<QString> name;
    // The device identity sent in the request headers; equal to this device's for "本机".
    std::optional<QString> uuid;
    // "1" active.
    std::optional<QString> status;
    // "1" Android, "2" Apple, "3" Mac desktop, "4" Windows desktop.
    std::optional<QString> platform;
    std::optional<QString> lastLoginAt;
    std::optional<QString> createdAt;
    std::optional<QString> updatedAt;

    static DeviceEntity fromJson(const Json& map);
    JsonResult toJson() const;
};

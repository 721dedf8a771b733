#pragma once

#include "entity/json_convert.h"

#include <QString>

#include <optional>

// A released version as the version endpoint returns it.
struct VersionUpgradeEntity {
    static constexpr const char* typeName = "VersionUpgradeEntity";

    std::optional<qint64> id;
    // The client kind the version is for.
    std::optional<qint64> clientType;
    // Dotted version text.
    std::optional<QString> version;
    std::optional<QString> downloadUrl;
    // 1: offered only on a check the user starts; 3: forced (no "取消").
    std::optional<qint64> upgradeType;
    // The upgrade dialog's text; "有新的版本" when missing.
    std::optional<QString> upgradePoint;
    std::optional<QString> createdAt;
    std::optional<QString> updatedAt;

    static VersionUpgradeEntity fromJson(const Json& map);
    JsonResult toJson() const;

    // The JSON text of the record.
    QString toString() const;
};

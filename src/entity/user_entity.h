#pragma once

#include "entity/vip_level_entity.h"

// The profile of a user as the server reports it; every field may be missing.
struct UserEntity {
    static constexpr const char* typeName = "UserEntity";

    // Retention of the trash when the profile names none.
    static constexpr qint64 defaultTrashPeriod = 30;

    // The userId of the writing records and the key of the per-user writing database.
    std::optional<qint64> id;
    std::optional<QString> mobile;
    std::optional<QString> nick;
    std::optional<QString> avatar;
    // Epoch milliseconds.
    std::optional<qint64> birthday;
    // "1" male, "2" female.
    std::optional<QString> gender;
    std::optional<QString> provinceCity;
    std::optional<QString> status;
    // The account's points.
    std::optional<qint64> gold;
    std::optional<VipLevelEntity> vip;
    std::optional<QString> vipEndAt;
    std::optional<QString> createdAt;
    std::optional<bool> openApple;
    std::optional<bool> openQQ;
    std::optional<bool> openWB;
    std::optional<bool> openWX;

    static UserEntity fromJson(const Json& map);
    JsonResult toJson() const;

    // The level record's trash retention in days, or 30 when there is none.
    qint64 trashPeriod() const;
};

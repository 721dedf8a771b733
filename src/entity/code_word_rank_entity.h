#pragma once

#include "entity/json_convert.h"

#include <QString>

#include <optional>

// A row of a word-count ranking; every field may be missing.
struct CodeWordRankEntity {
    static constexpr const char* typeName = "CodeWordRankEntity";

    std::optional<qint64> userId;
    std::optional<QString> avatar;
    std::optional<QString> gender;
    std::optional<QString> nick;
    std::optional<QString> vipIcon;
    std::optional<qint64> wordCount;

    static CodeWordRankEntity fromJson(const Json& map);
    JsonResult toJson() const;
};

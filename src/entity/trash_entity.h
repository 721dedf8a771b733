#pragma once

#include "entity/json_convert.h"

#include <QString>

#include <optional>

// One entry of the server's trash list; never stored.
struct TrashEntity {
    static constexpr const char* typeName = "TrashEntity";

    // Values of dataType.
    static constexpr const char* groupType = "0";
    static constexpr const char* bookType = "1";
    static constexpr const char* volumeType = "2";
    static constexpr const char* chapterType = "3";

    std::optional<QString> dataId;
    std::optional<QString> dataType;
    // A trash pull continues after the last entry's usn.
    std::optional<qint64> usn;

    static TrashEntity fromJson(const Json& map);
    JsonResult toJson() const;
};

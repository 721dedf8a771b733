#pragma once

#include "entity/json_convert.h"

// The account's cloud storage figures, in the server's storage unit.
struct StorageEntity {
    static constexpr const char* typeName = "StorageEntity";

    qint64 usedSP = 0;
    qint64 totalSP = 0;
    // Held by deleted data ("碎片数据").
    qint64 expungedSP = 0;

    static StorageEntity fromJson(const Json& map);
    JsonResult toJson() const;
};

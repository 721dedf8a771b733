#pragma once

#include <QString>

// Record ids: random version-4 UUIDs as 32 lowercase hexadecimal digits without separators.
class IDUtil {
public:
    static QString getId();
};

#pragma once

#include "entity/json_convert.h"
#include "entity/required.h"

#include <QString>

#include <optional>

// A row of the random-name database.
struct RandomNameEntity {
    static constexpr const char* typeName = "RandomNameEntity";

    // Given by the database.
    Required<qint64> id;
    // The kind of name; the generator always filters by it.
    Required<QString> type;
    Required<QString> location;
    Required<QString> category;
    Required<QString> condition;
    // The name or name part.
    Required<QString> content;

    static RandomNameEntity fromJson(const Json& map);
    JsonResult toJson() const;
};

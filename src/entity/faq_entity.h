#pragma once

#include "entity/json_convert.h"

#include <QString>

#include <optional>

// A help entry, listed per category in ascending sort.
struct FaqEntity {
    static constexpr const char* typeName = "FaqEntity";

    std::optional<qint64> id;
    // The question.
    std::optional<QString> title;
    // The answer.
    std::optional<QString> content;
    // The help category.
    std::optional<QString> faqType;
    std::optional<qint64> sort;
    std::optional<QString> createdAt;
    std::optional<QString> updatedAt;

    static FaqEntity fromJson(const Json& map);
    JsonResult toJson() const;
};

#pragma once

#include "entity/json_convert.h"
#include "entity/required.h"

// One snapshot of a chapter; a row of book_chapter_history. The id is given by the database when
// the snapshot is stored.
struct HistoryEntity {
    static constexpr const char* typeName = "HistoryEntity";

    Required<qint64> id;
    Required<QString> chapterId;
    Required<QString> title;
    Required<QString> content;
    qint64 wordCount = 0;
    qint64 createdAt = 0;
    qint64 updatedAt = 0;

    static HistoryEntity fromJson(const Json& map);
    JsonResult toJson() const;
};

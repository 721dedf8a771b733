#pragma once

#include "entity/book_entity.h"

// A bookshelf group; a row of book_group (which has no deletedAt).
struct GroupEntity {
    static constexpr const char* typeName = "GroupEntity";

    Required<QString> id;
    qint64 userId = 0;
    Required<QString> name;
    // One ascending sequence with the books outside groups.
    qint64 sort = 0;
    qint64 usn = 0;
    qint64 dirty = 0;
    qint64 expunged = 0;
    qint64 createdAt = 0;
    qint64 updatedAt = 0;

    // Held in memory only: the group's books that are not in the trash, filled by the bookshelf.
    QList<BookPtr> bookList;

    static GroupEntity fromJson(const Json& map);
    JsonResult toJson() const;

    bool isSynced() const { return usn != 0; }

    // A copy whose books (and their trees) are new objects too.
    GroupEntity deepCopy() const;
};

using GroupPtr = std::shared_ptr<GroupEntity>;

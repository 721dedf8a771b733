#pragma once

#include "entity/chapter_entity.h"

#include <QList>

// A volume of a book; a row of book_volume. Holds its chapters once the book is loaded with its
// children.
struct VolumeEntity {
    static constexpr const char* typeName = "VolumeEntity";

    Required<QString> id;
    qint64 userId = 0;
    Required<QString> bookId;
    Required<QString> title;
    qint64 sort = 0;
    qint64 usn = 0;
    qint64 dirty = 0;
    qint64 expunged = 0;
    qint64 createdAt = 0;
    qint64 updatedAt = 0;
    qint64 deletedAt = 0;

    // Held in memory only, never in JSON.
    // The volume's chapters are shown in the catalogue and in the sort and batch-edit views.
    bool isExpanded = false;
    // Identity of the volume's catalogue row, given by the open-book controller on each load.
    std::optional<quint64> key;
    QList<ChapterPtr> chapterList;

    static VolumeEntity fromJson(const Json& map);
    JsonResult toJson() const;

    bool isSynced() const { return usn != 0; }
    bool isDirty() const { return dirty == 1; }
    qint64 chapterCount() const { return chapterList.size(); }
    qint64 wordCount() const;

    // A copy whose chapters are new objects too, for handing to another thread.
    VolumeEntity deepCopy() const;
};

using VolumePtr = std::shared_ptr<VolumeEntity>;

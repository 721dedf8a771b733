#pragma once

#include "entity/json_convert.h"
#include "entity/required.h"

#include <QString>

#include <memory>
#include <optional>

// A chapter (type 0) or an outline entry (types 1 to 6); a row of book_chapter and of
// book_chapter_conflict. Shared by reference between the book tree, the catalogue, the panes and
// the dialogs (see ChapterPtr).
struct ChapterEntity {
    static constexpr const char* typeName = "ChapterEntity";

    // Outline kinds; 0 is an ordinary chapter.
    enum Type : qint64 {
        chapterType = 0,
        bookOutline = 1,
        volumeOutline = 2,
        chapterOutline = 3,
        inspiration = 4,
        character = 5,
        otherOutline = 6,
    };

    Required<QString> id;
    qint64 userId = 0;
    Required<QString> bookId;
    QString volumeId;
    Required<QString> title;
    QString content;
    qint64 wordCount = 0;
    qint64 type = 0;
    qint64 sort = 0;
    qint64 usn = 0;
    qint64 conflict = 0;
    qint64 dirty = 0;
    qint64 expunged = 0;
    qint64 createdAt = 0;
    qint64 updatedAt = 0;
    qint64 deletedAt = 0;

    // Held in memory only, never in JSON.
    bool isSelected = false;
    // Identity of the chapter's catalogue row, given by the open-book controller on each load.
    std::optional<quint64> key;

    static ChapterEntity newChapter(const QString& content, const QString& id, qint64 sort,
                                    const QString& title, qint64 type);

    static ChapterEntity fromJson(const Json& map);
    JsonResult toJson() const;

    bool isSynced() const { return usn != 0; }

    // The mapper's "unchanged" test: every stored field but userId (the in-memory fields take no
    // part either).
    bool isEqualTo(const ChapterEntity* other) const;
    bool isEqualTo(const ChapterEntity& other) const { return isEqualTo(&other); }
};

using ChapterPtr = std::shared_ptr<ChapterEntity>;

#pragma once

#include "entity/chapter_entity.h"
#include "entity/volume_entity.h"

#include <QList>

#include <variant>

// One entry of the catalogue: a volume or a chapter outside volumes.
using BookItem = std::variant<VolumePtr, ChapterPtr>;

// A book; a row of the book table. The five counts are not columns: the book mapper's query
// computes them. Once loaded with its children it holds its volumes (each with its chapters), its
// chapters outside volumes and its outline entries, all shared by reference.
struct BookEntity {
    static constexpr const char* typeName = "BookEntity";

    Required<QString> id;
    qint64 userId = 0;
    QString groupId;
    QString recentChapterId;
    QString cover;
    Required<QString> name;
    QString author;
    // The synopsis ("简介").
    QString tag;
    // Quick-input phrases joined with ";".
    QString quickInput;
    qint64 sort = 0;
    qint64 usn = 0;
    qint64 dirty = 0;
    qint64 expunged = 0;
    qint64 createdAt = 0;
    qint64 updatedAt = 0;
    qint64 deletedAt = 0;
    qint64 volumeCount = 0;
    qint64 chapterCount = 0;
    qint64 outlineCount = 0;
    qint64 chapterWordCount = 0;
    qint64 outlineWordCount = 0;

    // Held in memory only, never in JSON.
    bool isSelected = false;
    // Chapters outside any volume (volumeId "", type 0).
    QList<ChapterPtr> chapterList;
    QList<VolumePtr> volumeList;
    // Outline entries (types 1 to 6).
    QList<ChapterPtr> outlineList;

    static BookEntity fromJson(const Json& map);
    JsonResult toJson() const;

    bool isSynced() const { return usn != 0; }

    // The catalogue's items: the volumes, then the loose chapters. A new list; changing it
    // changes neither of the book's lists.
    QList<BookItem> itemList() const;

    // The chapter or outline entry with this id among the loaded items, or null. An outline entry
    // wins; among volumes a later match replaces an earlier one; a loose chapter ends the search.
    ChapterPtr getChapterEntity(const QString& chapterId) const;

    // Drops every entry with this id from the loose chapters, the outline and every volume.
    void removeChapter(const QString& chapterId);

    // A copy whose volumes and chapters are new objects too, for handing to another thread.
    BookEntity deepCopy() const;
};

using BookPtr = std::shared_ptr<BookEntity>;

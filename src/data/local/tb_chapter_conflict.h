#pragma once

#include "data/local/tb_chapter.h"

// The server's copy of each chapter whose sync ran into a conflict (book_chapter_conflict, one row
// per chapter id). Used only through find, create, update and removal.
class TBChapterConflict : public TBChapter {
public:
    TBChapterConflict()
        : TBChapter(QStringLiteral("book_chapter_conflict"), std::nullopt) {}
    explicit TBChapterConflict(Database database)
        : TBChapter(QStringLiteral("book_chapter_conflict"), std::move(database)) {}
};

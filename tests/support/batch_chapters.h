#pragma once

#include "data/local/tb_book.h"
#include "data/local/tb_chapter.h"
#include "data/local/tb_volume.h"
#include "support/await_task.h"

#include <QStringList>

// A small book for the catalogue's batch mode, stored through the mappers: volume A (a1, a2),
// volume B (b1, and the trashed x sorted 7, so that a new last row goes after it), loose l1 and
// l2. Every id is prefixed with the book's id and a dash; a1 is the book's recent chapter.
namespace quill_test {

inline void storeBatchBook(const QString& bookId) {
    BookEntity book;
    book.id = bookId;
    book.name = bookId;
    book.recentChapterId = bookId + "-a1";
    awaitTask(TBBook().createBook(book));
    int volumeSort = 0;
    for (const char* v : {"A", "B"}) {
        VolumeEntity volume;
        volume.id = bookId + "-" + v;
        volume.bookId = bookId;
        volume.title = QStringLiteral("卷") + v;
        volume.sort = ++volumeSort;
        awaitTask(TBVolume().createVolume(volume));
    }
    struct Row {
        const char* id;
        const char* volume;
        qint64 sort;
    };
    for (const Row& r : {Row{"a1", "A", 1}, Row{"a2", "A", 2}, Row{"b1", "B", 1}, Row{"x", "B", 7},
                         Row{"l1", "", 1}, Row{"l2", "", 2}}) {
        ChapterEntity c;
        c.id = bookId + "-" + r.id;
        c.bookId = bookId;
        c.volumeId = *r.volume ? bookId + "-" + r.volume : QString();
        c.title = QStringLiteral("标题") + r.id;
        c.content = QStringLiteral("内容") + r.id;
        c.wordCount = 4;
        c.sort = r.sort;
        awaitTask(TBChapter().createChapter(c));
    }
    awaitTask(TBChapter().softDeleteChapter(bookId + "-x"));
}

inline ChapterPtr storedChapter(const QString& id) {
    return awaitTask(TBChapter().findChapter(id));
}

// The chapters' ids without the book's prefix ("a1", "l2", ...).
inline QStringList shortIds(const QList<ChapterPtr>& chapters, const QString& bookId) {
    QStringList out;
    for (const auto& c : chapters)
        out << QString(c->id).remove(bookId + "-");
    return out;
}

} // namespace quill_test

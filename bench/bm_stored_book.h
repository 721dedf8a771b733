#pragma once

#include "base/log_util.h"
#include "bm_db_await.h"
#include "corpus.h"
#include "data/local/tb_base.h"
#include "data/local/tb_book.h"
#include "data/local/tb_chapter.h"
#include "data/local/tb_volume.h"

// The volumes and chapters of `source` in the book `bookId`, 100 chapters a volume; their ids
// start with `prefix`.
inline void writeCorpusBook(SqlExecutor& txn, const CorpusBook& source, const QString& bookId,
                            const QString& prefix) {
    const int volumes = int((source.chapters.size() + 99) / 100);
    for (int v = 0; v < volumes; ++v) {
        VolumeEntity volume;
        volume.id = prefix + QStringLiteral("v%1").arg(v);
        volume.bookId = bookId;
        volume.title = QStringLiteral("第%1卷").arg(v + 1);
        volume.sort = v + 1;
        TBVolume().createVolume(txn, volume);
    }
    qint64 n = 0;
    for (const CorpusChapter& chapter : source.chapters) {
        ChapterEntity c = ChapterEntity::newChapter(chapter.content, prefix + QStringLiteral("c%1").arg(n),
                                                    n % 100 + 1, chapter.title, 0);
        c.bookId = bookId;
        c.volumeId = prefix + QStringLiteral("v%1").arg(n / 100);
        c.wordCount = chapter.content.size();
        TBChapter().createChapter(txn, c);
        ++n;
    }
}

// The statements run on the database worker, so the times are wall-clock times.
// A corpus book of 3,000 chapters and 6,000,000 characters in 30 volumes of 100 chapters, stored
// once and shared by the database and full-book search benchmarks.
struct StoredBook {
    BenchDatabase bench;
    QString bookId = QStringLiteral("book");

    StoredBook() {
        const CorpusBook source = Corpus::book(3000, 2000);
        const QString id = bookId;
        // A failure to store the book shows its reason.
        LogUtil::enabled = true;
        LogUtil::level = 1;
        stored = awaitTask(TBBase::runTransaction(bench.db, [&source, id](SqlExecutor& txn) {
            BookEntity book;
            book.id = id;
            book.name = source.name;
            TBBook().createBook(txn, book);
            writeCorpusBook(txn, source, id, QString());
        }));
    }

    bool stored = false;

    static inline StoredBook& instance() {
        static StoredBook stored;
        return stored;
    }
};

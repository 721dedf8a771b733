#include "bm_stored_book.h"
#include "services/book_io/book_ie_util.h"
#include "sqlite_floor.h"

#include <QSaveFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

// The catalogue's load: the book with its volumes and chapters, without their text.
static void BM_OpenBookTree(benchmark::State& state) {
    StoredBook& stored = StoredBook::instance();
    if (!stored.stored) {
        state.SkipWithError("the corpus book could not be stored");
        return;
    }
    // One read before the clock, as on the floor's side: the other benchmarks on this file wrote
    // to it or read other pages through this connection since, and each repetition starts from
    // the pages the tree's read leaves in the cache.
    awaitTask(TBBook(stored.bench.db).findBook(stored.bookId, true));
    for (auto _ : state) {
        BookPtr book = awaitTask(TBBook(stored.bench.db).findBook(stored.bookId, true));
        benchmark::DoNotOptimize(book);
    }
}
QUILL_BENCHMARK(BM_OpenBookTree)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

namespace {
QString storedPath(const StoredBook& stored) {
    return stored.bench.dir.path() + QStringLiteral("/bench.db");
}
} // namespace

// The floor of BM_OpenBookTree: the same statements on the same file in C (the book row with its
// five figures, the root chapters, the volumes, each volume's chapters, the outline entries),
// every column copied out.
static void BM_OpenBookTreeSqliteFloor(benchmark::State& state) {
    StoredBook& stored = StoredBook::instance();
    floor_sql::Connection db(storedPath(stored));
    if (!stored.stored || !db.ok()) {
        state.SkipWithError("the corpus book could not be stored or opened");
        return;
    }
    floor_sql::Statement book(
        db, "SELECT main.*, "
            "(SELECT COUNT(*) FROM book_volume WHERE bookId = main.id AND deletedAt = 0), "
            "(SELECT COUNT(*) FROM book_chapter WHERE bookId = main.id AND deletedAt = 0 AND type = 0), "
            "(SELECT COUNT(*) FROM book_chapter WHERE bookId = main.id AND deletedAt = 0 AND type > 0), "
            "(SELECT COALESCE(SUM(wordCount), 0) FROM book_chapter WHERE bookId = main.id AND deletedAt = 0 "
            "AND type = 0), "
            "(SELECT COALESCE(SUM(wordCount), 0) FROM book_chapter WHERE bookId = main.id AND deletedAt = 0 "
            "AND type > 0) FROM book AS main WHERE id = ? ORDER BY sort");
    const std::string columns = TBChapter::contentlessColumns.toStdString();
    floor_sql::Statement inVolume(db, ("SELECT " + columns +
                                       " FROM book_chapter WHERE bookId = ? AND volumeId = ? AND type = ? "
                                       "ORDER BY sort, id LIMIT 0, 10000")
                                          .c_str());
    floor_sql::Statement outline(
        db, ("SELECT " + columns +
             " FROM book_chapter WHERE bookId = ? AND type > ? ORDER BY sort, id LIMIT 0, 10000")
                .c_str());
    floor_sql::Statement volumes(db, "SELECT * FROM book_volume WHERE bookId = ? ORDER BY sort");
    const std::string id = stored.bookId.toStdString();
    std::size_t chapters = 0;
    const auto readTree = [&] {
        auto row = floor_sql::readAll(book.bind(1, id));
        auto root = floor_sql::readAll(inVolume.bind(1, id).bind(2, std::string()).bind(3, std::int64_t(0)));
        const auto volumeRows = floor_sql::readAll(volumes.bind(1, id));
        chapters = root.size();
        for (const floor_sql::Row& volume : volumeRows) {
            auto list = floor_sql::readAll(inVolume.bind(2, volume.texts.front()));
            chapters += list.size();
            benchmark::DoNotOptimize(list);
        }
        auto outlines = floor_sql::readAll(outline.bind(1, id).bind(2, std::int64_t(0)));
        benchmark::DoNotOptimize(row);
        benchmark::DoNotOptimize(outlines);
    };
    // The connection is new for each repetition: its first read maps and caches the file's
    // pages, which the studio's long-lived connection did before. One read before the clock.
    readTree();
    for (auto _ : state)
        readTree();
    state.counters["chapters"] = double(chapters);
}
QUILL_BENCHMARK(BM_OpenBookTreeSqliteFloor)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();

// Every chapter of the book with its text (export, backup, full-book search).
static void BM_FindChapterListWithContent(benchmark::State& state) {
    StoredBook& stored = StoredBook::instance();
    if (!stored.stored) {
        state.SkipWithError("the corpus book could not be stored");
        return;
    }
    for (auto _ : state) {
        QList<ChapterPtr> list = awaitTask(
            TBChapter(stored.bench.db).findChapterList({.bookId = stored.bookId, .containsContent = true}));
        benchmark::DoNotOptimize(list);
    }
}
QUILL_BENCHMARK(BM_FindChapterListWithContent)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();

// The editor's save of one 20,000-character chapter.
static void BM_SaveChapter(benchmark::State& state) {
    StoredBook& stored = StoredBook::instance();
    if (!stored.stored) {
        state.SkipWithError("the corpus book could not be stored");
        return;
    }
    ChapterEntity chapter = *awaitTask(TBChapter(stored.bench.db).findChapter(QStringLiteral("c0")));
    const QString a = Corpus::text(20000, 1);
    const QString b = Corpus::text(20000, 2);
    for (auto _ : state) {
        // Always a change, so that every iteration writes.
        chapter.content = chapter.content == a ? b : a;
        chapter.wordCount = chapter.content.size();
        const bool saved = awaitTask(TBChapter(stored.bench.db).updateChapterText(chapter));
        if (!saved)
            state.SkipWithError("not saved");
    }
}
QUILL_BENCHMARK(BM_SaveChapter)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

// The floor of BM_SaveChapter: in one transaction, the stored row read back to compare and the
// text, count, flag and time written, in C on the same file.
static void BM_SaveChapterSqliteFloor(benchmark::State& state) {
    StoredBook& stored = StoredBook::instance();
    floor_sql::Connection db(storedPath(stored));
    if (!stored.stored || !db.ok()) {
        state.SkipWithError("the corpus book could not be stored or opened");
        return;
    }
    floor_sql::Statement read(db, "SELECT * FROM book_chapter WHERE id=?");
    floor_sql::Statement write(
        db, "UPDATE book_chapter SET title=?, content=?, wordCount=?, dirty=?, updatedAt=? WHERE id=?");
    const std::string a = Corpus::text(20000, 1).toStdString();
    const std::string b = Corpus::text(20000, 2).toStdString();
    const std::string id = "c1";
    std::int64_t now = 1700000000000;
    bool useA = true;
    for (auto _ : state) {
        const std::string& content = useA ? a : b;
        useA = !useA;
        db.exec("BEGIN IMMEDIATE");
        const auto row = floor_sql::readAll(read.bind(1, id));
        const bool same = !row.empty() && row.front().texts.size() > 3 && row.front().texts[3] == content;
        if (!same && !write.bind(1, std::string("第一章"))
                          .bind(2, content)
                          .bind(3, std::int64_t(20000))
                          .bind(4, std::int64_t(1))
                          .bind(5, ++now)
                          .bind(6, id)
                          .run())
            state.SkipWithError("not saved");
        db.exec("COMMIT");
    }
}
QUILL_BENCHMARK(BM_SaveChapterSqliteFloor)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();

// The export of a whole book as the export dialog and the daily backup run it: the book read with
// every chapter's text, the marker text, its UTF-8 bytes and the file.
static void BM_ExportMarkerWithRead(benchmark::State& state) {
    StoredBook& stored = StoredBook::instance();
    if (!stored.stored) {
        state.SkipWithError("the corpus book could not be stored");
        return;
    }
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("export.txt"));
    qsizetype bytes = 0;
    for (auto _ : state) {
        const BookPtr book = awaitTask(
            TBBook(stored.bench.db)
                .findBook(stored.bookId, true,
                          BookFindOptions{.containsContent = true, .isDeleted = false, .isExpunged = false}));
        if (!book) {
            state.SkipWithError("the book was not read");
            return;
        }
        const QByteArray utf8 = BookIEUtil::generateExportBookContent(*book, true).toUtf8();
        QSaveFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(utf8) != utf8.size() || !file.commit()) {
            state.SkipWithError("cannot write the export file");
            return;
        }
        bytes = utf8.size();
    }
    state.counters["bytes"] = double(bytes);
}
QUILL_BENCHMARK(BM_ExportMarkerWithRead)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();

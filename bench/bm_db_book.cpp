#include "bm_stored_book.h"
#include "services/book_io/book_ie_util.h"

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
    for (auto _ : state) {
        BookPtr book = awaitTask(TBBook(stored.bench.db).findBook(stored.bookId, true));
        benchmark::DoNotOptimize(book);
    }
}
BENCHMARK(BM_OpenBookTree)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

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
BENCHMARK(BM_FindChapterListWithContent)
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
BENCHMARK(BM_SaveChapter)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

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
BENCHMARK(BM_ExportMarkerWithRead)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

#include "bm_stored_book.h"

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

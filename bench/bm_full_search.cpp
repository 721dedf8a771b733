#include "bm_stored_book.h"
#include "pages/book/logics/book_full_search_logic.h"
#include "pages/book/logics/sensitive_util.h"

#include <benchmark/benchmark.h>

namespace {
BookFindOptions withContent() {
    BookFindOptions options;
    options.containsContent = true;
    options.isDeleted = false;
    return options;
}
} // namespace

// The full-book search of one word: the book read again with every chapter's text (6,000,000
// characters), then every chapter matched, as the panel does for each new word.
static void BM_FullBookSearch(benchmark::State& state) {
    StoredBook& stored = StoredBook::instance();
    if (!stored.stored) {
        state.SkipWithError("the corpus book could not be stored");
        return;
    }
    // A word of the book's own text, so that it is found.
    BookPtr sample = awaitTask(TBBook(stored.bench.db).findBook(stored.bookId, true, withContent()));
    if (!sample || sample->volumeList.isEmpty() || sample->volumeList.first()->chapterList.isEmpty()) {
        state.SkipWithError("the corpus book could not be read");
        return;
    }
    const QString word = sample->volumeList.first()->chapterList.first()->content.mid(102, 2);
    sample.reset();
    qsizetype results = 0;
    qsizetype hits = 0;
    for (auto _ : state) {
        BookPtr book = awaitTask(TBBook(stored.bench.db).findBook(stored.bookId, true, withContent()));
        const QList<SearchResult> found = BookFullSearchLogic::searchBook(*book, word);
        results = found.size();
        hits = 0;
        for (const auto& r : found)
            hits += r.annotationList.size();
        benchmark::DoNotOptimize(results);
    }
    state.counters["results"] = double(results);
    state.counters["hits"] = double(hits);
}
QUILL_BENCHMARK(BM_FullBookSearch)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

// The match alone over the same 6,000,000 characters, to tell the reading from the matching.
static void BM_FullBookSearchMatchOnly(benchmark::State& state) {
    StoredBook& stored = StoredBook::instance();
    if (!stored.stored) {
        state.SkipWithError("the corpus book could not be stored");
        return;
    }
    BookPtr book = awaitTask(TBBook(stored.bench.db).findBook(stored.bookId, true, withContent()));
    if (!book || book->volumeList.isEmpty() || book->volumeList.first()->chapterList.isEmpty()) {
        state.SkipWithError("the corpus book could not be read");
        return;
    }
    const QString word = book->volumeList.first()->chapterList.first()->content.mid(102, 2);
    for (auto _ : state) {
        const QList<SearchResult> found = BookFullSearchLogic::searchBook(*book, word);
        benchmark::DoNotOptimize(found.size());
    }
}
QUILL_BENCHMARK(BM_FullBookSearchMatchOnly)->Unit(benchmark::kMillisecond);

// The sensitive-word layer of one pane after an edit: a 50,000-character chapter, the built-in
// list and 500 own words.
static void BM_SensitiveDetect(benchmark::State& state) {
    const QString chapter = Corpus::text(50000);
    const QStringList own = Corpus::words(500);
    SensitiveUtil& util = SensitiveUtil::instance();
    if (util.sensitiveList().isEmpty()) {
        state.SkipWithError("the built-in word list could not be read");
        return;
    }
    qsizetype hits = 0;
    for (auto _ : state) {
        const auto out = util.detectSensitive(chapter, own, true);
        hits = out.size();
        benchmark::DoNotOptimize(hits);
    }
    state.counters["hits"] = double(hits);
    state.counters["words"] = double(util.wordList(own, true).size());
}
QUILL_BENCHMARK(BM_SensitiveDetect)->Unit(benchmark::kMicrosecond);

#include "base/string_util.h"
#include "corpus.h"

#include <benchmark/benchmark.h>

// The word count runs over every chapter of a book for the statistics and over the open chapter
// on every save: one pass over 6,000,000 characters should take a few milliseconds.
static void BM_WordCount(benchmark::State& state) {
    static const CorpusBook book = Corpus::book(200, 30000);
    qsizetype count = 0;
    for (auto _ : state) {
        count = 0;
        for (const auto& chapter : book.chapters)
            count += StringUtil::getTextContentCount(chapter.content);
        benchmark::DoNotOptimize(count);
    }
    state.counters["characters"] = double(book.characters());
    state.counters["words"] = double(count);
    state.SetItemsProcessed(state.iterations() * book.characters());
}
BENCHMARK(BM_WordCount)->Unit(benchmark::kMillisecond);

#include "corpus.h"
#include "widget/text_editor_controller/rich_text_editing_controller.h"

#include <benchmark/benchmark.h>

// The sensitive-word layer reruns on every keystroke: 2,000 words over a 50,000-character chapter
// must stay far below a frame. Words are cut from another text of the same kind, so some occur.
static void BM_MatchWordList(benchmark::State& state) {
    const QString chapter = Corpus::text(50000);
    const QStringList words = Corpus::words(2000);
    qsizetype hits = 0;
    for (auto _ : state) {
        const auto out =
            RichTextAnnotation::matchWordList(chapter, std::nullopt, AnnotationType::sensitive, words);
        hits = out.size();
        benchmark::DoNotOptimize(hits);
    }
    state.counters["hits"] = double(hits);
}
BENCHMARK(BM_MatchWordList)->Unit(benchmark::kMicrosecond);

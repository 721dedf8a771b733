#include "base/text_diff.h"
#include "corpus.h"

#include <benchmark/benchmark.h>

#include <algorithm>

namespace {

// Two versions of a 20,000-character chapter: every hundredth paragraph (at least one) has a
// clause rewritten in its middle, as between two history versions or two synced copies.
struct ChapterPair {
    QString from;
    QString to;
    int changedParagraphs = 0;
    int paragraphs = 0;
};

// `every`: one paragraph in that many is changed (100 by default; 3 for a third; 1 for all).
ChapterPair chapterPair(int every = 100) {
    ChapterPair pair;
    pair.from = Corpus::text(20'000);
    QStringList paragraphs = pair.from.split(QLatin1Char('\n'));
    const QString replacement = Corpus::text(20'000, Corpus::defaultSeed + 7);
    pair.paragraphs = int(paragraphs.size());
    const int step = std::max(1, pair.paragraphs / std::max(1, pair.paragraphs / every));
    for (int i = step / 2; i < pair.paragraphs; i += step) {
        QString& p = paragraphs[i];
        if (p.size() < 8) {
            continue;
        }
        const qsizetype at = p.size() / 2;
        const qsizetype len = std::min<qsizetype>(12, p.size() - at);
        p.replace(at, len, replacement.mid((pair.changedParagraphs * 20) % (replacement.size() - 16), 16));
        ++pair.changedParagraphs;
    }
    pair.to = paragraphs.join(QLatin1Char('\n'));
    return pair;
}

} // namespace

// The diff the history and conflict views draw (with the semantic clean-up), by characters
// (lineMode:0) and with the line-mode speed-up (lineMode:1), with one paragraph in 100, one in 3
// and every paragraph changed. Its time limit is one second; this should stay far below.
static void BM_DiffChapter(benchmark::State& state) {
    static const ChapterPair pairs[] = {chapterPair(100), chapterPair(3), chapterPair(1)};
    const ChapterPair& pair = pairs[state.range(1) == 100 ? 0 : state.range(1) == 3 ? 1 : 2];
    const bool lineMode = state.range(0) != 0;
    qsizetype runs = 0;
    for (auto _ : state) {
        QList<TextDiff::Diff> diffs = TextDiff::diff(pair.from, pair.to, 1000, lineMode);
        TextDiff::cleanupSemantic(diffs);
        runs = diffs.size();
        benchmark::DoNotOptimize(diffs);
    }
    state.counters["characters"] = double(pair.from.size());
    state.counters["paragraphs"] = pair.paragraphs;
    state.counters["changed"] = pair.changedParagraphs;
    state.counters["runs"] = double(runs);
}
BENCHMARK(BM_DiffChapter)
    ->ArgNames({"lineMode", "changedEvery"})
    ->ArgsProduct({{0, 1}, {100, 3, 1}})
    ->Unit(benchmark::kMillisecond);

// The worst inputs for the speed-ups that look for one text inside the other: a long run of one
// character (a line of dots, a repeated exclamation) against a shorter run with other ends. The
// searches stay linear, so this stays far below the limit too.
static void BM_DiffRepetitiveChapter(benchmark::State& state) {
    const QString from = QStringLiteral("“") + QString(20'000, QChar(0x554A)) + QStringLiteral("”");
    const QString to = QStringLiteral("「") + QString(10'000, QChar(0x554A)) + QStringLiteral("！」");
    for (auto _ : state) {
        QList<TextDiff::Diff> diffs = TextDiff::diff(from, to, 1000);
        TextDiff::cleanupSemantic(diffs);
        benchmark::DoNotOptimize(diffs);
    }
}
BENCHMARK(BM_DiffRepetitiveChapter)->Unit(benchmark::kMillisecond);

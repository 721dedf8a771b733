#include "corpus.h"
#include "entity/chapter_entity.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

// Every chapter row passes through its JSON form on the way in and out of the database, and the
// sync engine writes whole books of them: 3,000 chapters of 2,000 characters each, written to JSON
// text and read back.
static void BM_ChapterJsonRoundTrip(benchmark::State& state) {
    static const CorpusBook book = Corpus::book(3000, 2000);
    std::vector<ChapterEntity> chapters;
    chapters.reserve(size_t(book.chapters.size()));
    qint64 sort = 0;
    for (const CorpusChapter& source : book.chapters) {
        ChapterEntity chapter = ChapterEntity::newChapter(
            source.content, QStringLiteral("%1").arg(sort, 32, 16, QLatin1Char('0')), sort, source.title, 0);
        chapter.bookId = QStringLiteral("0123456789abcdef0123456789abcdef");
        chapter.wordCount = source.content.size();
        chapter.createdAt = 1700000000000 + sort;
        chapter.updatedAt = chapter.createdAt;
        ++sort;
        chapters.push_back(std::move(chapter));
    }

    std::size_t bytes = 0;
    for (auto _ : state) {
        bytes = 0;
        for (const ChapterEntity& chapter : chapters) {
            const std::string text = chapter.toJson().json.dump();
            bytes += text.size();
            ChapterEntity back = ChapterEntity::fromJson(Json::parse(text));
            benchmark::DoNotOptimize(back);
        }
    }
    state.counters["chapters"] = double(chapters.size());
    state.SetBytesProcessed(qint64(state.iterations()) * qint64(bytes));
}
BENCHMARK(BM_ChapterJsonRoundTrip)->Unit(benchmark::kMillisecond);

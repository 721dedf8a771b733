#include "corpus.h"
#include "entity/chapter_json_text.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

// Every chapter row passes through its JSON form on the way in and out of the database, and the
// sync engine writes whole books of them: 3,000 chapters of 2,000 characters each, written to JSON
// text and read back, each way without a map in between.
namespace {
std::vector<ChapterEntity> corpusChapters() {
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
    return chapters;
}
} // namespace

static void BM_ChapterJsonRoundTrip(benchmark::State& state) {
    const std::vector<ChapterEntity> chapters = corpusChapters();
    std::size_t bytes = 0;
    for (auto _ : state) {
        bytes = 0;
        for (const ChapterEntity& chapter : chapters) {
            const std::string text = ChapterJsonText::write(chapter).text;
            bytes += text.size();
            ChapterEntity back = ChapterJsonText::read(text);
            benchmark::DoNotOptimize(back);
        }
    }
    state.counters["chapters"] = double(chapters.size());
    state.SetBytesProcessed(qint64(state.iterations()) * qint64(bytes));
}
BENCHMARK(BM_ChapterJsonRoundTrip)->Unit(benchmark::kMillisecond);

// The same round trip through the map (toJson, dump, parse, fromJson): the road of the pages a
// pull reads, whose records come out of the reply's map.
static void BM_ChapterJsonMapRoundTrip(benchmark::State& state) {
    const std::vector<ChapterEntity> chapters = corpusChapters();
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
BENCHMARK(BM_ChapterJsonMapRoundTrip)->Unit(benchmark::kMillisecond);

// The floor: python3's json module (its C accelerator) doing the same round trip on the same
// documents in a child process, which times itself; the start of the interpreter and the first
// read of the documents are not counted. Skipped where python3 is missing.
static void BM_ChapterJsonRoundTripPythonFloor(benchmark::State& state) {
    const QString python = QStandardPaths::findExecutable(QStringLiteral("python3"));
    if (python.isEmpty()) {
        state.SkipWithError("python3 is not installed: no floor for the JSON round trip");
        return;
    }
    QTemporaryDir dir;
    QFile documents(dir.filePath(QStringLiteral("chapters.jsonl")));
    if (!documents.open(QIODevice::WriteOnly)) {
        state.SkipWithError("cannot write the documents");
        return;
    }
    for (const ChapterEntity& chapter : corpusChapters())
        documents.write(QByteArray::fromStdString(chapter.toJson().json.dump()) + '\n');
    documents.close();
    const QString script =
        QStringLiteral("import json, sys, time\n"
                       "docs = [json.loads(line) for line in open(sys.argv[1], encoding='utf-8')]\n"
                       "def once():\n"
                       "    for d in docs:\n"
                       "        json.loads(json.dumps(d, ensure_ascii=False))\n"
                       "once()\n"
                       "start = time.perf_counter()\n"
                       "once()\n"
                       "print(time.perf_counter() - start)\n");
    for (auto _ : state) {
        QProcess child;
        child.start(python, {QStringLiteral("-c"), script, documents.fileName()});
        bool parsed = false;
        double seconds = 0;
        if (child.waitForFinished(120000) && child.exitCode() == 0)
            seconds = child.readAllStandardOutput().trimmed().toDouble(&parsed);
        if (!parsed) {
            state.SkipWithError("python3 did not report its time");
            return;
        }
        state.SetIterationTime(seconds);
    }
    state.counters["chapters"] = 3000;
}
BENCHMARK(BM_ChapterJsonRoundTripPythonFloor)->Unit(benchmark::kMillisecond)->Iterations(3)->UseManualTime();

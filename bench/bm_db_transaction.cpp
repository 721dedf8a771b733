/*
 * Times one transaction that fills an empty book_chapter table, deleting the previous run's rows
 * while the clock is paused so that each iteration starts from the same state.
 */
#include "bm_db_await.h"
#include "corpus.h"
#include "data/local/tb_base.h"
#include "data/local/tb_chapter.h"

#include <benchmark/benchmark.h>

// One transaction inserting 3,000 chapters of 2,000 characters: an import, a merge after a login
// or a first full pull.
static void BM_TransactionInsert(benchmark::State& state) {
    // Static, so repeated calls of this function build the corpus once, and the lambda below can
    // use it without a capture.
    static const CorpusBook book = Corpus::book(3000, 2000);
    BenchDatabase bench;
    const Database db = bench.db;
    for (auto _ : state) {
        state.PauseTiming();
        awaitTask(TBBase(db).rawDelete(QStringLiteral("DELETE FROM book_chapter")));
        state.ResumeTiming();
        const bool ok = awaitTask(TBBase::runTransaction(db, [](SqlExecutor& txn) {
            const TBChapter chapters;
            qint64 sort = 0;
            for (const CorpusChapter& source : book.chapters) {
                // The counter gives both the number and its string: 0 and "0" first, 2999 and
                // "2999" last, the same in every iteration.
                ChapterEntity c =
                    ChapterEntity::newChapter(source.content, QString::number(sort), sort, source.title, 0);
                c.bookId = QStringLiteral("book");
                c.wordCount = source.content.size();
                chapters.createChapter(txn, c);
                ++sort;
            }
        }));
        if (!ok)
            state.SkipWithError("transaction failed");
    }
    state.counters["chapters"] = double(book.chapters.size());
}
// Process CPU time includes work done on other threads; wall time decides how many iterations run.
QUILL_BENCHMARK(BM_TransactionInsert)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

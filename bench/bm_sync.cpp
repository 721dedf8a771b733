#include "bench_sandbox.h"
#include "corpus.h"
#include "data/local/tb_base.h"
#include "data/local/tb_chapter.h"
#include "data/local/tb_sync.h"
#include "entity/chapter_entity.h"
#include "services/sync/sync_util.h"
#include "support/fake_server/fake_sync_fixture.h"

#include <benchmark/benchmark.h>

// A book of 3,000 chapters and 6,000,000 characters travelling between the studio and the fake
// server on loopback: the first pull into an empty file, and the push of every chapter. The work
// runs on the database worker and on pool threads, so the wall-clock time of the whole road is
// what counts; the fake server answers on this thread, and its share is reported apart
// ("serverMs", per run).
namespace {

struct SyncBench {
    FakeSyncFixture fx;
    CorpusBook book = Corpus::book(3000, 2000);
    bool ready = false;

    SyncBench() {
        bench::sandbox();
        FakeSyncFixture::initOnce();
        ready = fx.start();
    }

    static SyncBench& instance() {
        static SyncBench* shared = new SyncBench(); // lives to the end: the server outlasts the runs
        return *shared;
    }

    ChapterEntity chapter(int n) const {
        ChapterEntity c = ChapterEntity::newChapter(book.chapters[n].content, QStringLiteral("c%1").arg(n),
                                                    n + 1, book.chapters[n].title, 0);
        c.bookId = QStringLiteral("book");
        c.wordCount = book.chapters[n].content.size();
        return c;
    }

    // Before a timed run: an empty request log and a zero server clock.
    void resetServer() {
        fx.server->clearRequests();
        fx.server->resetHandlingNs();
    }
    double serverMs() const { return double(fx.server->handlingNs()) / 1e6; }

    void clearLocal() {
        bench::awaitTask(TBBase().rawDelete(QStringLiteral("DELETE FROM book_chapter")));
        bench::awaitTask(TBBase().rawDelete(QStringLiteral("DELETE FROM book_sync")));
    }
};

} // namespace

static void BM_SyncPull(benchmark::State& state) {
    SyncBench& b = SyncBench::instance();
    if (!b.ready) {
        state.SkipWithError("fake server did not start");
        return;
    }
    b.fx.state().rows.clear();
    for (int n = 0; n < 3000; ++n)
        FakeSync::put(*b.fx.user, QStringLiteral("chapter"), b.chapter(n).toJson().json);
    const qint64 serverUsn = b.fx.state().usn;
    // gzip:1 is real use: the server compresses its replies (its share, "serverMs", includes the
    // compression) and the studio inflates them.
    b.fx.server->setGzipReplies(state.range(0) != 0);
    auto engine = quietSyncEngine();
    double serverMs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        b.clearLocal();
        bench::awaitTask(TBSync().tryCreateSyncUsn());
        b.resetServer();
        state.ResumeTiming();
        if (!bench::awaitTask(engine->_doPull(0, true, serverUsn)))
            state.SkipWithError("pull failed");
        serverMs += b.serverMs();
    }
    state.counters["serverMs"] = benchmark::Counter(serverMs, benchmark::Counter::kAvgIterations);
    state.SetBytesProcessed(state.iterations() * b.book.characters() * 3);
}
BENCHMARK(BM_SyncPull)
    ->ArgName("gzip")
    ->Arg(1)
    ->Arg(0)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->MeasureProcessCPUTime()
    ->UseRealTime();

static void BM_SyncPush(benchmark::State& state) {
    SyncBench& b = SyncBench::instance();
    if (!b.ready) {
        state.SkipWithError("fake server did not start");
        return;
    }
    b.fx.server->setGzipReplies(true);
    auto engine = quietSyncEngine();
    double serverMs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        b.clearLocal();
        b.fx.state().rows.clear();
        bench::awaitTask(TBSync().tryCreateSyncUsn());
        SyncBench* shared = &b;
        bench::awaitTask(TBBase::runTransaction([shared](SqlExecutor& ex) {
            for (int n = 0; n < 3000; ++n) {
                ChapterEntity c = shared->chapter(n);
                TBChapter().createChapter(ex, c);
            }
        }));
        b.resetServer();
        state.ResumeTiming();
        if (!bench::awaitTask(engine->_doPush()))
            state.SkipWithError("push failed");
        serverMs += b.serverMs();
    }
    state.counters["serverMs"] = benchmark::Counter(serverMs, benchmark::Counter::kAvgIterations);
    state.SetBytesProcessed(state.iterations() * b.book.characters() * 3);
}
BENCHMARK(BM_SyncPush)->Unit(benchmark::kMillisecond)->Iterations(3)->MeasureProcessCPUTime()->UseRealTime();

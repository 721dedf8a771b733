#include "bench_sandbox.h"
#include "corpus.h"
#include "data/local/schema_sql.h"
#include "data/local/tb_base.h"
#include "data/local/tb_chapter.h"
#include "data/local/tb_sync.h"
#include "entity/chapter_entity.h"
#include "services/sync/sync_util.h"
#include "sqlite_floor.h"
#include "support/fake_server/fake_sync_fixture.h"

#include <QTemporaryDir>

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

// The floors of the two: what they store or read, in C on a file of the same tables, without the
// network, the JSON bodies or the worker. The pull looks each chapter up and inserts it, then
// keeps the new sync number; the push reads every dirty chapter with its text, then writes each
// one's number and clears its flag.
namespace {
struct FloorFile {
    QTemporaryDir dir;
    floor_sql::Connection db{dir.path() + QStringLiteral("/floor.db")};
    std::vector<std::vector<std::string>> rows; // id, bookId, volumeId, title, content
    FloorFile() {
        if (!db.ok() || !db.exec(schema_sql::chapterTable(QStringLiteral("book_chapter"))) ||
            !db.exec(schema_sql::chapterIndexes) || !db.exec(schema_sql::chapterOrderIndexes) ||
            !db.exec(schema_sql::syncTable))
            return;
        const SyncBench& b = SyncBench::instance();
        for (int n = 0; n < 3000; ++n) {
            const ChapterEntity c = b.chapter(n);
            rows.push_back({c.id.value().toStdString(), c.bookId.value().toStdString(),
                            c.volumeId.toStdString(), c.title.value().toStdString(),
                            c.content.toStdString()});
        }
        ready = true;
    }
    bool ready = false;
    // Every chapter, in one transaction, as dirty rows of a first write or clean ones of a pull.
    bool insertAll(floor_sql::Statement* find, std::int64_t dirty) {
        floor_sql::Statement insert(
            db, "INSERT INTO book_chapter(id, bookId, volumeId, title, content, "
                "wordCount, type, sort, usn, conflict, dirty, expunged, createdAt, "
                "updatedAt, deletedAt) VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
        db.exec("BEGIN");
        std::int64_t n = 0;
        for (const auto& row : rows) {
            ++n;
            if (find) {
                auto found = floor_sql::readAll(find->bind(1, row[0]));
                if (!found.empty())
                    continue;
            }
            insert.bind(1, row[0]).bind(2, row[1]).bind(3, row[2]).bind(4, row[3]).bind(5, row[4]);
            insert.bind(6, std::int64_t(2000)).bind(7, std::int64_t(0)).bind(8, n).bind(9, n);
            insert.bind(10, std::int64_t(0)).bind(11, dirty).bind(12, std::int64_t(0));
            insert.bind(13, 1700000000000 + n).bind(14, 1700000000000 + n).bind(15, std::int64_t(0));
            if (!insert.run())
                return false;
        }
        return db.exec("COMMIT");
    }
};
} // namespace

static void BM_SyncPullSqliteFloor(benchmark::State& state) {
    FloorFile floor;
    if (!floor.ready) {
        state.SkipWithError("the floor's file could not be made");
        return;
    }
    const std::string columns = TBChapter::contentlessColumns.toStdString();
    floor_sql::Statement find(floor.db, ("SELECT " + columns + " FROM book_chapter WHERE id=?").c_str());
    for (auto _ : state) {
        state.PauseTiming();
        floor.db.exec("DELETE FROM book_chapter; DELETE FROM book_sync; INSERT INTO book_sync(lastSyncUsn, "
                      "createdAt, updatedAt) VALUES(0, 0, 0)");
        state.ResumeTiming();
        if (!floor.insertAll(&find, 0) ||
            !floor.db.exec("UPDATE book_sync SET lastSyncUsn = 3000, updatedAt = 1700000000000"))
            state.SkipWithError("the floor's pull failed");
    }
    state.SetBytesProcessed(state.iterations() * SyncBench::instance().book.characters() * 3);
}
BENCHMARK(BM_SyncPullSqliteFloor)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->MeasureProcessCPUTime()
    ->UseRealTime();

static void BM_SyncPushSqliteFloor(benchmark::State& state) {
    FloorFile floor;
    if (!floor.ready) {
        state.SkipWithError("the floor's file could not be made");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        floor.db.exec("DELETE FROM book_chapter");
        const bool stored = floor.insertAll(nullptr, 1);
        state.ResumeTiming();
        floor_sql::Statement dirty(floor.db, "SELECT * FROM book_chapter WHERE dirty = ? AND expunged = ? "
                                             "ORDER BY sort, id LIMIT 0, 10000");
        floor_sql::Statement clean(floor.db, "UPDATE book_chapter SET usn=?, dirty=0 WHERE id=?");
        // The tombstones first (none here), then the live chapters.
        auto gone = floor_sql::readAll(dirty.bind(1, std::int64_t(1)).bind(2, std::int64_t(1)));
        auto live = floor_sql::readAll(dirty.bind(2, std::int64_t(0)));
        floor.db.exec("BEGIN");
        std::int64_t usn = 0;
        for (const floor_sql::Row& row : live)
            clean.bind(1, ++usn).bind(2, row.texts.front()).run();
        if (!stored || !floor.db.exec("COMMIT") || live.size() != 3000)
            state.SkipWithError("the floor's push failed");
        benchmark::DoNotOptimize(gone);
    }
    state.SetBytesProcessed(state.iterations() * SyncBench::instance().book.characters() * 3);
}
BENCHMARK(BM_SyncPushSqliteFloor)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->MeasureProcessCPUTime()
    ->UseRealTime();

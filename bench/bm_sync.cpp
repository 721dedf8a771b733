#include "base/gzip_util.h"
#include "bench_sandbox.h"
#include "corpus.h"
#include "data/http/api.h"
#include "data/local/schema_sql.h"
#include "data/local/tb_base.h"
#include "data/local/tb_chapter.h"
#include "data/local/tb_sync.h"
#include "entity/chapter_entity.h"
#include "services/sync/sync_util.h"
#include "sqlite_floor.h"
#include "support/fake_server/fake_sync_fixture.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <ctime>
#include <map>
#include <optional>
#include <vector>

// A book of 3,000 chapters and 6,000,000 characters travelling between the studio and the fake
// server on loopback: the first pull into an empty file, and the push of every chapter. The work
// runs on this thread, the database worker and pool threads; the fake server answers on this
// thread. "clientCpuMs" is the CPU time of the whole process during a run less the CPU time the
// server spent answering ("serverCpuMs"): the work the studio did on every thread, which is what
// the floors below are compared with. "serverMs" is the server's wall-clock share.
namespace {

qint64 cpuNs(clockid_t clock) {
    timespec now{};
    clock_gettime(clock, &now);
    return qint64(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

// The client's and the server's CPU time of the runs so far.
struct CpuShares {
    double clientMs = 0;
    double serverMs = 0;
    qint64 processStart = 0;

    void start() { processStart = cpuNs(CLOCK_PROCESS_CPUTIME_ID); }
    void stop(double serverCpuMs) {
        const double processMs = double(cpuNs(CLOCK_PROCESS_CPUTIME_ID) - processStart) / 1e6;
        clientMs += processMs - serverCpuMs;
        serverMs += serverCpuMs;
    }
    void report(benchmark::State& state) const {
        state.counters["clientCpuMs"] = benchmark::Counter(clientMs, benchmark::Counter::kAvgIterations);
        state.counters["serverCpuMs"] = benchmark::Counter(serverMs, benchmark::Counter::kAvgIterations);
    }
};

// The book that travels: 3,000 chapters, made once.
const CorpusBook& syncBook() {
    static const CorpusBook book = Corpus::book(3000, 2000);
    return book;
}

ChapterEntity bookChapter(int n) {
    const CorpusBook& book = syncBook();
    ChapterEntity c = ChapterEntity::newChapter(book.chapters[n].content, QStringLiteral("c%1").arg(n), n + 1,
                                                book.chapters[n].title, 0);
    c.bookId = QStringLiteral("book");
    c.wordCount = book.chapters[n].content.size();
    return c;
}

// A logged-in studio against the fake server, for one benchmark: the login and the tables it
// empties stay in the benchmark's own data folder (bench::guarded), and the session ends (logged
// out, the server stopped) with the benchmark, so that nothing of it runs on under the benchmarks
// after it.
struct SyncBench {
    bool ownHive = false;
    FakeSyncFixture fx;
    const CorpusBook& book = syncBook();
    bool ready = false;

    SyncBench() {
        TokenStore::setKeyringEnabled(false);
        if (!HiveUtil::isOpen()) {
            ownHive = true;
            HiveUtil::init();
        }
        Account::_getInstance().setSocketActions({[] {}, [] {}});
        ready = fx.start();
    }
    ~SyncBench() {
        if (fx.server)
            fx.stop();
        if (ownHive)
            HiveUtil::close();
    }
    SyncBench(const SyncBench&) = delete;
    SyncBench& operator=(const SyncBench&) = delete;

    ChapterEntity chapter(int n) const { return bookChapter(n); }

    // Before a timed run: an empty request log and a zero server clock.
    void resetServer() {
        fx.server->clearRequests();
        fx.server->resetHandlingNs();
    }
    double serverMs() const { return double(fx.server->handlingNs()) / 1e6; }
    double serverCpuMs() const { return double(fx.server->handlingCpuNs()) / 1e6; }

    void clearLocal() {
        bench::awaitTask(TBBase().rawDelete(QStringLiteral("DELETE FROM book_chapter")));
        bench::awaitTask(TBBase().rawDelete(QStringLiteral("DELETE FROM book_sync")));
    }

    // The book as another device pushed it: the server holds every chapter. Answers the server's
    // sequence number.
    qint64 serveBook() {
        fx.state().rows.clear();
        for (int n = 0; n < 3000; ++n)
            FakeSync::put(*fx.user, QStringLiteral("chapter"), chapter(n).toJson().json);
        return fx.state().usn;
    }

    // The book as written here and never pushed: every chapter dirty, the server's copy empty.
    void writeBookHere() {
        clearLocal();
        fx.state().rows.clear();
        bench::awaitTask(TBSync().tryCreateSyncUsn());
        SyncBench* shared = this;
        bench::awaitTask(TBBase::runTransaction([shared](SqlExecutor& ex) {
            for (int n = 0; n < 3000; ++n) {
                ChapterEntity c = shared->chapter(n);
                TBChapter().createChapter(ex, c);
            }
        }));
    }
};

} // namespace

static void BM_SyncPull(benchmark::State& state) {
    SyncBench b;
    if (!b.ready) {
        state.SkipWithError("fake server did not start");
        return;
    }
    const qint64 serverUsn = b.serveBook();
    // gzip:1 is real use: the server compresses its replies (its share, "serverMs", includes the
    // compression) and the studio inflates them.
    b.fx.server->setGzipReplies(state.range(0) != 0);
    auto engine = quietSyncEngine();
    double serverMs = 0;
    CpuShares cpu;
    for (auto _ : state) {
        state.PauseTiming();
        b.clearLocal();
        bench::awaitTask(TBSync().tryCreateSyncUsn());
        b.resetServer();
        state.ResumeTiming();
        cpu.start();
        if (!bench::awaitTask(engine->_doPull(0, true, serverUsn)))
            state.SkipWithError("pull failed");
        cpu.stop(b.serverCpuMs());
        serverMs += b.serverMs();
    }
    state.counters["serverMs"] = benchmark::Counter(serverMs, benchmark::Counter::kAvgIterations);
    cpu.report(state);
    state.SetBytesProcessed(state.iterations() * b.book.characters() * 3);
}
QUILL_BENCHMARK(BM_SyncPull)
    ->ArgName("gzip")
    ->Arg(1)
    ->Arg(0)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->MeasureProcessCPUTime()
    ->UseRealTime();

static void BM_SyncPush(benchmark::State& state) {
    SyncBench b;
    if (!b.ready) {
        state.SkipWithError("fake server did not start");
        return;
    }
    b.fx.server->setGzipReplies(true);
    auto engine = quietSyncEngine();
    double serverMs = 0;
    CpuShares cpu;
    for (auto _ : state) {
        state.PauseTiming();
        b.writeBookHere();
        b.resetServer();
        state.ResumeTiming();
        cpu.start();
        if (!bench::awaitTask(engine->_doPush()))
            state.SkipWithError("push failed");
        cpu.stop(b.serverCpuMs());
        serverMs += b.serverMs();
    }
    state.counters["serverMs"] = benchmark::Counter(serverMs, benchmark::Counter::kAvgIterations);
    cpu.report(state);
    state.SetBytesProcessed(state.iterations() * b.book.characters() * 3);
}
QUILL_BENCHMARK(BM_SyncPush)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->MeasureProcessCPUTime()
    ->UseRealTime();

// The floors. What no client can skip on the same road, each part done by a plain program:
//  - storage: what the pull stores or the push reads and marks, in C through the sqlite3 API on a
//    file of the same tables (the "SqliteFloor" rows report it alone);
//  - JSON: python3's json module (its C accelerator) in a child process that times itself, on the
//    documents the studio receives (the pull's reply bodies, loaded) or sends (the push's chunk
//    bodies, dumped with ensure_ascii=False and compact separators, byte for byte the studio's);
//  - compression: zlib in C on the same bytes at the same level: inflating the pull's gzip replies,
//    deflating the push's chunk bodies.
// Without the network, the worker and the event loop. Each part runs on one thread and is timed
// in that thread's CPU time (python3's in its process's); the floor's time is the sum of the
// three, compared with the studio's "clientCpuMs" (the "storageMs", "jsonMs" and "zlibMs"
// counters show the parts).
namespace {

struct Clock {
    using time_point = qint64;
    static time_point now() { return cpuNs(CLOCK_THREAD_CPUTIME_ID); }
};

double secondsSince(Clock::time_point start) {
    return double(Clock::now() - start) / 1e9;
}

struct FloorFile {
    QTemporaryDir dir;
    floor_sql::Connection db{dir.path() + QStringLiteral("/floor.db")};
    std::vector<std::vector<std::string>> rows; // id, bookId, volumeId, title, content
    bool ready = false;

    FloorFile() {
        if (!db.ok() || !db.exec(schema_sql::chapterTable(QStringLiteral("book_chapter"))) ||
            !db.exec(schema_sql::chapterIndexes) || !db.exec(schema_sql::chapterOrderIndexes) ||
            !db.exec(schema_sql::syncTable))
            return;
        for (int n = 0; n < 3000; ++n) {
            const ChapterEntity c = bookChapter(n);
            rows.push_back({c.id.value().toStdString(), c.bookId.value().toStdString(),
                            c.volumeId.toStdString(), c.title.value().toStdString(),
                            c.content.toStdString()});
        }
        ready = true;
    }

    // Every chapter, as dirty rows of a first write or clean ones of a pull (each looked up first
    // with `find`), in transactions of `perTransaction` rows: a pull stores each page of 100 in
    // a transaction of its own, as the studio must.
    bool insertAll(floor_sql::Statement* find, std::int64_t dirty, std::size_t perTransaction) {
        floor_sql::Statement insert(
            db, "INSERT INTO book_chapter(id, bookId, volumeId, title, content, "
                "wordCount, type, sort, usn, conflict, dirty, expunged, createdAt, "
                "updatedAt, deletedAt) VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
        db.exec("BEGIN");
        std::int64_t n = 0;
        for (const auto& row : rows) {
            if (n > 0 && std::size_t(n) % perTransaction == 0 && !(db.exec("COMMIT") && db.exec("BEGIN")))
                return false;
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

    // Untimed: an empty file with its sync mark, as a first pull finds it.
    void resetForPull() {
        db.exec("DELETE FROM book_chapter; DELETE FROM book_sync; INSERT INTO book_sync(lastSyncUsn, "
                "createdAt, updatedAt) VALUES(0, 0, 0)");
    }
    // The pull's storage: each chapter looked up and inserted, then the new sync number kept.
    bool pullStorage(floor_sql::Statement& find) {
        return insertAll(&find, 0, 100) &&
               db.exec("UPDATE book_sync SET lastSyncUsn = 3000, updatedAt = 1700000000000");
    }

    // Untimed: every chapter stored dirty, as a first push finds it.
    bool resetForPush() {
        db.exec("DELETE FROM book_chapter");
        return insertAll(nullptr, 1, rows.size());
    }
    // The push's storage: every dirty row read with its text (the tombstones first, none here),
    // then each one's number written and its flag cleared.
    bool pushStorage() {
        floor_sql::Statement dirty(db, "SELECT * FROM book_chapter WHERE dirty = ? AND expunged = ? "
                                       "ORDER BY sort, id LIMIT 0, 10000");
        floor_sql::Statement clean(db, "UPDATE book_chapter SET usn=?, dirty=0 WHERE id=?");
        auto gone = floor_sql::readAll(dirty.bind(1, std::int64_t(1)).bind(2, std::int64_t(1)));
        auto live = floor_sql::readAll(dirty.bind(2, std::int64_t(0)));
        db.exec("BEGIN");
        std::int64_t usn = 0;
        for (const floor_sql::Row& row : live)
            clean.bind(1, ++usn).bind(2, row.texts.front()).run();
        benchmark::DoNotOptimize(gone);
        return db.exec("COMMIT") && live.size() == 3000;
    }
};

// The same bodies the studio sends or receives, one per line (compact JSON holds no raw line
// feed), in a file for the python child.
bool writeLines(const QString& path, const std::vector<QByteArray>& bodies) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    for (const QByteArray& body : bodies)
        if (body.contains('\n') || file.write(body + '\n') != body.size() + 1)
            return false;
    return true;
}

// python3's json on the bodies in `path`, timed by the child itself in its CPU time after one
// warm-up round (the start of the interpreter and the first read are not counted). "loads" reads each body
// from its bytes; "dumps" writes each body's document back to UTF-8 bytes and first checks that they are the
// studio's own. The seconds, or the reason there are none.
std::optional<double> pythonJsonSeconds(const char* mode, const QString& path, QString* error) {
    const QString python = QStandardPaths::findExecutable(QStringLiteral("python3"));
    if (python.isEmpty()) {
        *error = QStringLiteral("python3 is not installed: no floor for the JSON");
        return std::nullopt;
    }
    const QString script = QStringLiteral(
        "import json, sys, time\n"
        "bodies = [line.rstrip(b'\\n') for line in open(sys.argv[2], 'rb')]\n"
        "if sys.argv[1] == 'loads':\n"
        "    def once():\n"
        "        return [json.loads(b) for b in bodies]\n"
        "else:\n"
        "    docs = [json.loads(b) for b in bodies]\n"
        "    def once():\n"
        "        return [json.dumps(d, ensure_ascii=False, separators=(',', ':')).encode('utf-8')\n"
        "                for d in docs]\n"
        "    if once() != bodies:\n"
        "        sys.exit(3)\n"
        "once()\n"
        "start = time.process_time()\n"
        "once()\n"
        "print(time.process_time() - start)\n");
    QProcess child;
    child.start(python, {QStringLiteral("-c"), script, QLatin1String(mode), path});
    if (!child.waitForFinished(300000) || child.exitStatus() != QProcess::NormalExit) {
        *error = QStringLiteral("python3 did not finish");
        return std::nullopt;
    }
    if (child.exitCode() == 3) {
        *error = QStringLiteral("python3's dump differs from the studio's bodies");
        return std::nullopt;
    }
    bool parsed = false;
    const double seconds = child.readAllStandardOutput().trimmed().toDouble(&parsed);
    if (child.exitCode() != 0 || !parsed) {
        *error = QStringLiteral("python3 did not report its time");
        return std::nullopt;
    }
    return seconds;
}

// zlib straight, as the studio calls it: gzip framing (window 15 + 16), the default level.
constexpr int gzipWindowBits = 15 + 16;

bool inflateInto(const QByteArray& gzip, QByteArray& out) {
    z_stream stream{};
    if (inflateInit2(&stream, gzipWindowBits) != Z_OK)
        return false;
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(gzip.constData()));
    stream.avail_in = uInt(gzip.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = uInt(out.size());
    const int result = inflate(&stream, Z_FINISH);
    const bool whole = result == Z_STREAM_END && stream.total_out == uLong(out.size());
    inflateEnd(&stream);
    return whole;
}

QByteArray deflateOf(const QByteArray& bytes) {
    z_stream stream{};
    if (deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, gzipWindowBits, 8, Z_DEFAULT_STRATEGY) !=
        Z_OK)
        return {};
    QByteArray out(qsizetype(deflateBound(&stream, uLong(bytes.size()))), Qt::Uninitialized);
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.constData()));
    stream.avail_in = uInt(bytes.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = uInt(out.size());
    const int result = deflate(&stream, Z_FINISH);
    out.truncate(qsizetype(stream.total_out));
    deflateEnd(&stream);
    return result == Z_STREAM_END ? out : QByteArray();
}

// The floor's time of one run is the sum of its three parts; each is reported apart too.
struct FloorParts {
    double storage = 0, json = 0, zlib = 0;

    void add(benchmark::State& state, double storageSeconds, double jsonSeconds, double zlibSeconds) {
        storage += storageSeconds;
        json += jsonSeconds;
        zlib += zlibSeconds;
        state.SetIterationTime(storageSeconds + jsonSeconds + zlibSeconds);
    }
    void report(benchmark::State& state) const {
        const auto average = [](double seconds) {
            return benchmark::Counter(seconds * 1e3, benchmark::Counter::kAvgIterations);
        };
        state.counters["storageMs"] = average(storage);
        state.counters["jsonMs"] = average(json);
        state.counters["zlibMs"] = average(zlib);
    }
};

// Every reply of a first pull of the book, built as the fake server builds them (the chapter
// pages of 100 in sequence order, up to the short one that ends them, and the empty pages of the
// other categories): the body and its gzip form as it goes on the wire.
struct PullReplies {
    std::vector<QByteArray> bodies;
    std::vector<QByteArray> wire;
};

PullReplies pullReplies(SyncBench& b) {
    b.serveBook();
    std::map<qint64, const nlohmann::ordered_json*> byUsn;
    for (const auto& [id, row] : b.fx.state().rows[QStringLiteral("chapter")])
        byUsn[row["usn"].get<qint64>()] = &row;
    PullReplies replies;
    const auto add = [&replies](nlohmann::ordered_json page) {
        replies.bodies.push_back(FakeReply::ok(std::move(page)).body);
        replies.wire.push_back(GZipUtil::gzipEncode(replies.bodies.back()));
    };
    for (int empty = 0; empty < 3; ++empty) // groups, books, volumes
        add(nlohmann::ordered_json::array());
    for (auto it = byUsn.begin();;) {
        nlohmann::ordered_json page = nlohmann::ordered_json::array();
        for (; it != byUsn.end() && page.size() < 100; ++it)
            page.push_back(*it->second);
        const bool last = page.size() < 100;
        add(std::move(page));
        if (last)
            break;
    }
    add(nlohmann::ordered_json::array()); // statistics
    return replies;
}

// The chapter bodies of a first push of the book, as the fake server received them: the JSON
// text and the gzip bytes that came over the wire. Made by running the studio's own push once.
struct PushBodies {
    std::vector<QByteArray> bodies;
    std::vector<QByteArray> wire;
};

PushBodies pushBodies(SyncBench& b) {
    b.writeBookHere();
    b.fx.server->clearRequests();
    auto engine = quietSyncEngine();
    PushBodies sent;
    if (!bench::awaitTask(engine->_doPush()))
        return sent;
    for (const FakeRequest& request : b.fx.server->requestsTo(API::pushUpdateChapter.path)) {
        sent.bodies.push_back(request.body);
        sent.wire.push_back(request.rawBody);
    }
    b.fx.server->clearRequests();
    return sent;
}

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
        floor.resetForPull();
        state.ResumeTiming();
        if (!floor.pullStorage(find))
            state.SkipWithError("the floor's pull failed");
    }
    state.SetBytesProcessed(state.iterations() * syncBook().characters() * 3);
}
QUILL_BENCHMARK(BM_SyncPullSqliteFloor)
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
        const bool stored = floor.resetForPush();
        state.ResumeTiming();
        if (!floor.pushStorage() || !stored)
            state.SkipWithError("the floor's push failed");
    }
    state.SetBytesProcessed(state.iterations() * syncBook().characters() * 3);
}
QUILL_BENCHMARK(BM_SyncPushSqliteFloor)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->MeasureProcessCPUTime()
    ->UseRealTime();

// The floor of BM_SyncPull/gzip:1: the storage above, python3 loading every reply body, and zlib
// inflating every gzip reply.
static void BM_SyncPullFloor(benchmark::State& state) {
    SyncBench b;
    FloorFile floor;
    if (!b.ready || !floor.ready) {
        state.SkipWithError("the fake server or the floor's file is missing");
        return;
    }
    const PullReplies replies = pullReplies(b);
    QTemporaryDir dir;
    const QString lines = dir.filePath(QStringLiteral("replies.jsonl"));
    if (!writeLines(lines, replies.bodies)) {
        state.SkipWithError("cannot write the reply bodies");
        return;
    }
    const std::string columns = TBChapter::contentlessColumns.toStdString();
    floor_sql::Statement find(floor.db, ("SELECT " + columns + " FROM book_chapter WHERE id=?").c_str());
    std::vector<QByteArray> inflated;
    for (const QByteArray& body : replies.bodies)
        inflated.emplace_back(body.size(), Qt::Uninitialized);
    FloorParts parts;
    for (auto _ : state) {
        floor.resetForPull();
        Clock::time_point start = Clock::now();
        const bool stored = floor.pullStorage(find);
        const double storageSeconds = secondsSince(start);

        QString error;
        const std::optional<double> jsonSeconds = pythonJsonSeconds("loads", lines, &error);
        if (!jsonSeconds) {
            state.SkipWithError(error.toStdString().c_str());
            return;
        }

        start = Clock::now();
        bool whole = true;
        for (std::size_t i = 0; i < replies.wire.size(); ++i)
            whole = inflateInto(replies.wire[i], inflated[i]) && whole;
        const double zlibSeconds = secondsSince(start);
        if (!stored || !whole || inflated != replies.bodies) {
            state.SkipWithError("the floor's pull failed");
            return;
        }
        parts.add(state, storageSeconds, *jsonSeconds, zlibSeconds);
    }
    parts.report(state);
    state.counters["replies"] = double(replies.bodies.size());
    state.SetBytesProcessed(state.iterations() * b.book.characters() * 3);
}
QUILL_BENCHMARK(BM_SyncPullFloor)->Unit(benchmark::kMillisecond)->Iterations(3)->UseManualTime();

// The floor of BM_SyncPush: the storage above, python3 dumping every chapter body the studio sent,
// and zlib deflating each of those bodies (the same bytes as the studio's, checked).
static void BM_SyncPushFloor(benchmark::State& state) {
    SyncBench b;
    FloorFile floor;
    if (!b.ready || !floor.ready) {
        state.SkipWithError("the fake server or the floor's file is missing");
        return;
    }
    const PushBodies sent = pushBodies(b);
    QTemporaryDir dir;
    const QString lines = dir.filePath(QStringLiteral("bodies.jsonl"));
    if (sent.bodies.empty() || !writeLines(lines, sent.bodies)) {
        state.SkipWithError("the studio's push bodies could not be captured");
        return;
    }
    FloorParts parts;
    for (auto _ : state) {
        const bool ready = floor.resetForPush();
        Clock::time_point start = Clock::now();
        const bool stored = floor.pushStorage();
        const double storageSeconds = secondsSince(start);

        QString error;
        const std::optional<double> jsonSeconds = pythonJsonSeconds("dumps", lines, &error);
        if (!jsonSeconds) {
            state.SkipWithError(error.toStdString().c_str());
            return;
        }

        std::vector<QByteArray> deflated;
        deflated.reserve(sent.bodies.size());
        start = Clock::now();
        for (const QByteArray& body : sent.bodies)
            deflated.push_back(deflateOf(body));
        const double zlibSeconds = secondsSince(start);
        if (!ready || !stored) {
            state.SkipWithError("the floor's push failed");
            return;
        }
        if (deflated != sent.wire) {
            state.SkipWithError("the floor's deflate differs from the studio's bodies");
            return;
        }
        parts.add(state, storageSeconds, *jsonSeconds, zlibSeconds);
    }
    parts.report(state);
    state.counters["chunks"] = double(sent.bodies.size());
    state.SetBytesProcessed(state.iterations() * b.book.characters() * 3);
}
QUILL_BENCHMARK(BM_SyncPushFloor)->Unit(benchmark::kMillisecond)->Iterations(3)->UseManualTime();

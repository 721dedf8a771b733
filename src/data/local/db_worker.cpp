#include "data/local/db_worker.h"

#include "base/file_util.h"
#include "base/log_util.h"
#include "platform/heap_release.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QObject>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>
#include <QTimer>
#include <QUrl>

#include <sqlite3.h>

#include <algorithm>
#include <vector>

namespace {
DbWorker* theWorker = nullptr;

void stopAtExit() {
    if (theWorker)
        theWorker->shutdown();
}

int queryInt(SqlExecutor& ex, const QString& sql) {
    QSqlQuery q = ex.exec(sql);
    return q.next() ? q.value(0).toInt() : 0;
}

sqlite3* sqliteHandle(const QSqlDatabase& db) {
    const QVariant handle = db.driver() ? db.driver()->handle() : QVariant();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
        return nullptr;
    return *static_cast<sqlite3* const*>(handle.constData());
}

// Whether SQLite opened the file for reading only: asked to, or because the file could not be
// opened for writing.
bool openedReadOnly(const QSqlDatabase& db) {
    sqlite3* const handle = sqliteHandle(db);
    return handle && sqlite3_db_readonly(handle, "main") == 1;
}
} // namespace

namespace db_detail {
// The object on an awaiting thread that resumptions are posted to, one per thread. It also lists
// the callers that wait there: one whose answer the program ended before delivering is still
// waiting, not lost. Never deleted, so such an answer stays where it was posted.
class CallerContext : public QObject {
public:
    static CallerContext* ofThisThread() {
        thread_local auto* context = new CallerContext;
        return context;
    }
    std::vector<Handoff*> waiting;
};

Handoff::Handoff()
    : callerContext_(CallerContext::ofThisThread()) {}

bool Handoff::suspend(std::coroutine_handle<> caller) noexcept {
    caller_ = caller;
    int expected = running;
    if (!state_.compare_exchange_strong(expected, waiting, std::memory_order_acq_rel))
        return false;
    callerContext_->waiting.push_back(this);
    return true;
}

void Handoff::finish() {
    int expected = running;
    if (state_.compare_exchange_strong(expected, done, std::memory_order_acq_rel))
        return; // the caller has not suspended yet and finds the job done
    // The caller waits: it goes on in its own thread's event loop, as any reply would.
    QMetaObject::invokeMethod(
        callerContext_,
        [this] {
            std::vector<Handoff*>& waiting = callerContext_->waiting;
            waiting.erase(std::find(waiting.begin(), waiting.end(), this));
            caller_.resume();
        },
        Qt::QueuedConnection);
}
} // namespace db_detail

DbWorker& DbWorker::instance() {
    static DbWorker* worker = [] {
        auto* w = new DbWorker();
        theWorker = w;
        // Connections must be closed on their own thread before the application (and with it the
        // SQL driver registry) goes away.
        qAddPostRoutine(stopAtExit);
        return w;
    }();
    return *worker;
}

DbWorker::DbWorker() {
    thread_ = new QThread();
    thread_->setObjectName(QStringLiteral("quill-db"));
    context_ = new QObject();
    context_->moveToThread(thread_);
    thread_->start();
}

bool DbWorker::onWorkerThread() {
    return theWorker && QThread::currentThread() == theWorker->thread_;
}

bool DbWorker::post(std::function<void()> fn) {
    // After shutdown nothing runs any more; the caller fails instead of waiting for ever.
    if (!thread_ || !thread_->isRunning())
        return false;
    return QMetaObject::invokeMethod(
        context_,
        [this, fn = std::move(fn)] {
            fn();
            scheduleIdleRelease();
        },
        Qt::QueuedConnection);
}

std::shared_ptr<DbConnection> DbWorker::find(const QString& path) const {
    auto it = connections_.constFind(path);
    if (it == connections_.constEnd() || !(*it)->open)
        return nullptr;
    return *it;
}

std::shared_ptr<DbConnection> DbWorker::acquire(const QString& path, const DbOpenOptions& options) {
    if (auto existing = find(path))
        return existing;

    if (!path.isEmpty() && !path.startsWith(QLatin1Char(':'))) {
        // The author's text: only this user reads the file. SQLite gives its side files the mode of
        // the database; side files an older version left are narrowed here too.
        FileUtil::makePrivateFile(path, true);
        for (const char* suffix : {"-wal", "-shm", "-journal"})
            FileUtil::makePrivateFile(path + QLatin1String(suffix), false);
    }
    const QString connectOptions = QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000");
    const QString readOnlyOptions = connectOptions + QStringLiteral(";QSQLITE_OPEN_READONLY");
    std::shared_ptr<DbConnection> conn =
        openConnection(path, path, options.readOnly ? readOnlyOptions : connectOptions);

    try {
        if (conn->readOnly) {
            LogUtil::w(QStringLiteral("数据库文件只读，只能读取: ") + path);
            try {
                SqlExecutor probe(conn, false);
                queryInt(probe, QStringLiteral("SELECT count(*) FROM sqlite_master"));
            } catch (const SqlError& e) {
                // A WAL file is read through its -shm file, which a read-only folder cannot hold:
                // nothing can write such a file, so it is read as it stands.
                LogUtil::w(QStringLiteral("只读数据库按不可变文件读取: ") + e.message());
                close(conn);
                conn = openConnection(path,
                                      QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded) +
                                          QStringLiteral("?immutable=1"),
                                      readOnlyOptions + QStringLiteral(";QSQLITE_OPEN_URI"));
                conn->readOnly = true;
            }
        }
        SqlExecutor ex(conn, false);
        // WAL with synchronous=NORMAL: a crash of the program loses no committed transaction,
        // and a save does not wait for an fsync. A read-only file keeps its journal mode.
        if (!conn->readOnly)
            ex.exec(QStringLiteral("PRAGMA journal_mode=WAL"));
        ex.exec(QStringLiteral("PRAGMA synchronous=NORMAL"));
        // A chapter row carries its text before the columns a catalogue read needs, so such reads
        // walk the text's overflow pages: keep them in memory instead of re-reading the file.
        ex.exec(QStringLiteral("PRAGMA cache_size=-32768"));
        ex.exec(QStringLiteral("PRAGMA mmap_size=268435456"));
        const int stored = queryInt(ex, QStringLiteral("PRAGMA user_version"));
        if (stored > options.version) {
            throw SqlError(QStringLiteral("database %1 has version %2, newer than the supported %3; "
                                          "it is not opened")
                               .arg(path)
                               .arg(stored)
                               .arg(options.version));
        }
        if (stored < options.version) {
            transaction(conn, [&](SqlExecutor& txn) {
                if (stored == 0) {
                    if (options.onCreate)
                        options.onCreate(txn);
                } else if (options.onUpgrade) {
                    options.onUpgrade(txn, stored);
                }
                // PRAGMA takes no bound value; the version is our own integer.
                txn.exec(QStringLiteral("PRAGMA user_version = %1").arg(options.version));
            });
        }
        if (options.onOpen)
            options.onOpen(ex);
        // A step that closed the connection leaves nothing to hand out.
        if (!conn->open)
            throw SqlError(QStringLiteral("database is closed: ") + path);
    } catch (const SqlError& e) {
        LogUtil::e(e.message());
        close(conn);
        throw;
    }
    connections_.insert(path, conn);
    return conn;
}

std::shared_ptr<DbConnection> DbWorker::openConnection(const QString& path, const QString& fileName,
                                                       const QString& connectOptions) {
    auto conn = std::make_shared<DbConnection>();
    conn->path = path;
    conn->name = QStringLiteral("quill_db_%1").arg(++nextName_);
    conn->db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), conn->name);
    conn->db.setDatabaseName(fileName);
    conn->db.setConnectOptions(connectOptions);
    if (!conn->db.open()) {
        const QString error =
            QStringLiteral("cannot open database %1: %2").arg(path, conn->db.lastError().text());
        close(conn);
        LogUtil::e(error);
        throw SqlError(error);
    }
    conn->open = true;
    conn->readOnly = openedReadOnly(conn->db);
    return conn;
}

void DbWorker::transaction(const std::shared_ptr<DbConnection>& connection,
                           const std::function<void(SqlExecutor&)>& action) {
    if (!connection->open)
        throw SqlError(QStringLiteral("database is closed: ") + connection->path);
    SqlExecutor txn(connection, true);
    // IMMEDIATE: the write lock is taken at the start, so a second program on the same file makes
    // this wait (busy timeout) instead of failing half-way when a read turns into a write.
    txn.exec(QStringLiteral("BEGIN IMMEDIATE"));
    try {
        action(txn);
        txn.exec(QStringLiteral("COMMIT"));
    } catch (...) {
        if (connection->open) {
            QSqlQuery rollback(connection->db);
            rollback.exec(QStringLiteral("ROLLBACK"));
        }
        throw;
    }
}

void DbWorker::close(const std::shared_ptr<DbConnection>& connection) {
    if (!connection)
        return;
    auto it = connections_.find(connection->path);
    if (it != connections_.end() && *it == connection)
        connections_.erase(it);
    connection->open = false;
    // Statements go before their database: a prepared one would keep the file in use.
    connection->statements.clear();
    connection->sqliteStatements.clear();
    if (connection->db.isValid()) {
        connection->db.close();
        connection->db = QSqlDatabase();
        QSqlDatabase::removeDatabase(connection->name);
    }
}

void DbWorker::closePath(const QString& path) {
    auto it = connections_.find(path);
    if (it == connections_.end())
        return;
    // A copy: close() erases the map's entry, which would free the connection under a reference.
    const std::shared_ptr<DbConnection> connection = *it;
    close(connection);
}

qint64 DbWorker::cachedBytes(const DbConnection& connection) {
    sqlite3* const db = sqliteHandle(connection.db);
    int used = 0;
    int highest = 0;
    if (!db || sqlite3_db_status(db, SQLITE_DBSTATUS_CACHE_USED, &used, &highest, 0) != SQLITE_OK)
        return 0;
    return used;
}

bool DbWorker::releaseCachedPages(qint64 atLeastBytes) {
    bool released = false;
    for (const auto& connection : std::as_const(connections_)) {
        if (!connection->open || cachedBytes(*connection) < atLeastBytes)
            continue;
        try {
            SqlExecutor(connection, false).exec(QStringLiteral("PRAGMA shrink_memory"));
            released = true;
        } catch (const SqlError& e) {
            LogUtil::w(QStringLiteral("shrink_memory: ") + e.message());
        }
    }
    return released;
}

void DbWorker::scheduleIdleRelease() {
    if (!idleRelease_) {
        idleRelease_ = new QTimer(context_);
        idleRelease_->setSingleShot(true);
        QObject::connect(idleRelease_, &QTimer::timeout, context_, [this] {
            if (releaseCachedPages(idleReleaseBytes))
                HeapRelease::releaseNow();
            ++idleReleasesRun_;
        });
    }
    idleRelease_->start(idleMs_);
}

void DbWorker::shutdown() {
    if (!thread_ || !thread_->isRunning())
        return;
    QMetaObject::invokeMethod(
        context_,
        [this] {
            const auto all = connections_.values();
            for (const auto& c : all)
                close(c);
        },
        Qt::BlockingQueuedConnection);
    thread_->quit();
    thread_->wait();
}

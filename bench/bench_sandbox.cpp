#include "bench_sandbox.h"

#include "data/local/db_worker.h"
#include "data/local/writer_db.h"
#include "logic/controller_registry.h"
#include "settings/hive_util.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QTemporaryDir>
#include <QThreadPool>

QString bench::sandbox() {
    static QTemporaryDir* dir = [] {
        auto* d = new QTemporaryDir();
        const QByteArray root = d->path().toUtf8();
        qputenv("HOME", root);
        qputenv("XDG_DATA_HOME", root + "/data");
        qputenv("XDG_CONFIG_HOME", root + "/config");
        qputenv("XDG_DOCUMENTS_DIR", root + "/Documents");
        QDir(d->path()).mkpath(QStringLiteral("Documents"));
        // Removed at exit with the folder's contents.
        static QTemporaryDir* owner = d;
        atexit([] { delete owner; });
        return d;
    }();
    return dir->path();
}

bool bench::waitUntil(const std::function<bool()>& done, int limitMs) {
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() >= limitMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

bench::OwnDataFolder::OwnDataFolder() {
    static int serial = 0;
    path_ = sandbox() + QStringLiteral("/own-data-%1").arg(++serial);
    QDir().mkpath(path_);
    previous_ = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", path_.toUtf8());
}

bench::OwnDataFolder::~OwnDataFolder() {
    // Work the benchmark left running (a first history snapshot, a sync poll) may still reach the
    // database: it ends here, on these files, instead of opening them again while they are being
    // removed. The worker runs its jobs in order, so each round waits for what is queued, then runs
    // what the answers posted; an answer may queue one more job.
    for (int round = 0; round < 3; ++round) {
        try {
            awaitTask(DbWorker::run([] {}), 30'000);
        } catch (const WaitTimedOut&) {
            break;
        }
        QCoreApplication::sendPostedEvents();
    }
    // The database worker lets go of the files opened here before they are removed.
    QStringList files;
    QDirIterator found(path_, {QStringLiteral("*.db")}, QDir::Files, QDirIterator::Subdirectories);
    while (found.hasNext())
        files << found.next();
    try {
        awaitTask(DbWorker::run([files] {
                      for (const QString& file : files)
                          DbWorker::instance().closePath(file);
                  }),
                  30'000);
    } catch (const WaitTimedOut&) {
    }
    qputenv("XDG_DATA_HOME", previous_);
    QDir(path_).removeRecursively();
}

bool bench::drainPool() {
    return QThreadPool::globalInstance()->waitForDone(poolDrainMs);
}

bench::Isolated::Isolated()
    : settingsWereOpen_(HiveUtil::isOpen()) {}

bench::Isolated::~Isolated() {
    ControllerRegistry::instance().reset();
    drainPool();
    QCoreApplication::sendPostedEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    if (!settingsWereOpen_ && HiveUtil::isOpen())
        HiveUtil::close();
}

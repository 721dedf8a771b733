/*
 * Ties the random-name database to the shared worker: path() finds the file, openOptions() says
 * how to create or upgrade it, and acquireOnWorker() combines them into a connection. Jobs from
 * run() and transaction() both reach the file through acquireOnWorker(), so whichever comes first
 * opens it.
 */
#include "services/names/name_db.h"

#include "base/file_util.h"
#include "base/log_util.h"

#include <QDir>

namespace {
const QString folderName = QStringLiteral("quill_db");
} // namespace

QString NameDB::path() {
    const FileUtil::Result folder = FileUtil::getAbsolutePathFromSandBox(folderName);
    if (!folder.ok())
        throw SqlError(folder.error);
    FileUtil::makePrivateFolder(folder.path);
    return QDir(folder.path).filePath(fileName);
}

QCoro::Task<Database> NameDB::db() {
    auto task = run([](SqlExecutor& ex) { return ex.database(); });
    co_return co_await std::move(task);
}

QCoro::Task<> NameDB::transaction(std::function<void(SqlExecutor&)> action) {
    // Resolved before the job is queued, so a folder that cannot be found raises SqlError with
    // nothing handed to the worker.
    const QString file = path();
    auto task = DbWorker::run([file, action = std::move(action)] {
        DbWorker::instance().transaction(acquireOnWorker(file), action);
    });
    co_await std::move(task);
}

std::shared_ptr<DbConnection> NameDB::acquireOnWorker(const QString& path) {
    // The worker keeps the connection once opened; later calls find it there.
    return DbWorker::instance().acquire(path, openOptions());
}

DbOpenOptions NameDB::openOptions() {
    DbOpenOptions options;
    options.version = version;
    options.onCreate = &NameDB::onCreateDB;
    options.onUpgrade = &NameDB::onUpgradeDB;
    return options;
}

// DBRandomName's statements name these columns, so a change here has to be matched there.
void NameDB::onCreateDB(SqlExecutor& ex) {
    ex.exec(QStringLiteral("CREATE TABLE random_name (id INTEGER PRIMARY KEY AUTOINCREMENT, type TEXT, "
                           "location TEXT, category TEXT, condition TEXT, content TEXT)"));
    LogUtil::d(QStringLiteral("创建名字数据表"));
}

// Changes no table; raising `version` alone leaves an existing file's schema as it was.
void NameDB::onUpgradeDB(SqlExecutor&, int) {
    LogUtil::d(QStringLiteral("更新名字数据表"));
}

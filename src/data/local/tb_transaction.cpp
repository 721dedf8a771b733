/*
 * Runs an action in a transaction on the database worker and turns an exception from it into false
 * plus a text in `failure`, which must not be null.
 */
#include "data/local/tb_transaction.h"

#include "base/log_util.h"

QCoro::Task<bool> TBTransaction::run(TransactionAction action, std::shared_ptr<QString> failure) {
    // The path is read before the work is handed over, so a later login change does not redirect
    // it.
    const Target where{std::nullopt, WriterDB::instance().currentPath()};
    auto task = DbWorker::run([where, action = std::move(action), failure]() -> bool {
        SqlExecutor ex = where.acquire(); // failing to obtain the database is raised as it is
        try {
            DbWorker::instance().transaction(ex.database().connection(), action);
            return true;
        } catch (const std::exception& e) {
            *failure = QString::fromUtf8(e.what());
        } catch (...) {
            *failure = QStringLiteral("unknown error");
        }
        LogUtil::d(QStringLiteral("runTransaction 失败: ") + *failure);
        ex.safeClose();
        return false;
    });
    co_return co_await std::move(task);
}

/*
 * Closes a connection by posting the work to the database worker.
 */
#include "data/local/database.h"

#include "data/local/db_worker.h"

QCoro::Task<> Database::close() const {
    if (!connection_)
        co_return;
    // The job holds its own pointer, so it does not depend on this handle.
    auto connection = connection_;
    auto task = DbWorker::run([connection] { DbWorker::instance().close(connection); });
    co_await std::move(task);
}

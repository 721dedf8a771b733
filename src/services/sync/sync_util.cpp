/*
 * Drives a sync run from start to finish and keeps the flags that say whether local rows are dirty
 * or in conflict. doSync admits one run at a time and turns an exception into an error event; run
 * binds the writer database, compares the server's sequence number with the local mark, pulls when
 * the mark is behind and then pushes. Two timers feed this: one polls the flags, the other starts
 * a sync at the configured interval. The engine can be destroyed while a coroutine is suspended,
 * so its members are touched after a co_await only once a QPointer shows it is still there.
 */
#include "services/sync/sync_util.h"

#include "account/account.h"
#include "base/async.h"
#include "base/log_util.h"
#include "data/http/api.h"
#include "data/http/http.h"
#include "data/local/tb_book.h"
#include "data/local/tb_chapter.h"
#include "data/local/tb_group.h"
#include "data/local/tb_statistic.h"
#include "data/local/tb_sync.h"
#include "data/local/tb_volume.h"
#include "data/local/writer_db.h"
#include "entity/json_convert.h"
#include "event/event_bus.h"
#include "event/events.h"
#include "settings/hive_util.h"

#include <QPointer>
#include <QTimer>
#include <qcoro/qcorosignal.h>

SyncUtil& SyncUtil::instance() {
    static SyncUtil* engine = new SyncUtil(Intervals{});
    return *engine;
}

SyncUtil::SyncUtil(Intervals intervals, QObject* parent)
    : QObject(parent)
    , intervals_(intervals) {
    // Must be read before checkAutoSyncTimer, which decides from this value whether a timer is
    // created at all.
    autoSyncDuration_ = HiveUtil::getInt(autoSyncDurationKey);
    checkAutoSyncTimer();
    pollTimer_ = new QTimer(this);
    pollTimer_->setInterval(intervals_.pollMs);
    connect(pollTimer_, &QTimer::timeout, this, [this] {
        // A round still waiting for the database is not doubled up.
        if (!polling_)
            fireAndForget(poll(), QStringLiteral("sync poll"));
    });
    pollTimer_->start();
    // The work holds a guarded pointer, so it does nothing if it is called after the engine is
    // gone.
    Account::_getInstance().addSessionWork(this, [self = QPointer<SyncUtil>(this)]() -> QCoro::Task<> {
        if (self)
            co_await self->awaitCurrentRun();
    });
}

SyncUtil::~SyncUtil() = default;

// Stores the value without touching a running timer, which keeps its old interval until
// checkAutoSyncTimer is called. A value of 0 still takes effect at once, because the timeout
// handler checks the duration on each tick.
void SyncUtil::setAutoSyncDuration(qint64 minutes) {
    autoSyncDuration_ = minutes;
    HiveUtil::setInt(autoSyncDurationKey, minutes);
}

void SyncUtil::checkAutoSyncTimer() {
    if (autoSyncTimer) {
        autoSyncTimer->stop();
        // Deletion waits for the event loop, so this may be called even from within the timer's
        // own timeout.
        autoSyncTimer->deleteLater();
        autoSyncTimer = nullptr;
    }
    // Zero or a negative duration means no automatic sync. Otherwise the interval is the product
    // of the two settings: 15 minutes with minuteMs at 60000 gives 900000 ms.
    if (autoSyncDuration_ < 1)
        return;
    autoSyncTimer = new QTimer(this);
    autoSyncTimer->setInterval(std::chrono::milliseconds(autoSyncDuration_ * intervals_.minuteMs));
    connect(autoSyncTimer, &QTimer::timeout, this, [this] {
        if (Account::_getInstance().isLogin() && autoSyncDuration_ > 0)
            fireAndForget(doSync(), QStringLiteral("auto sync"));
    });
    autoSyncTimer->start();
}

// The event goes out only on a change, so poll can call this every round without flooding
// listeners.
void SyncUtil::setIsExistsDirty(bool value) {
    if (isExistsDirty == value)
        return;
    isExistsDirty = value;
    eventBus().fire(DirtyDataUpdateEvent{});
}

void SyncUtil::setIsExistsConflict(bool value) {
    if (isExistsConflict == value)
        return;
    isExistsConflict = value;
    eventBus().fire(ConflictDataUpdateEvent{});
}

QCoro::Task<bool> SyncUtil::checkExistsDirtyData() {
    qint64 total = co_await TBGroup().getTotalRow();
    total += co_await TBBook().getTotalRow(true);
    total += co_await TBVolume().getTotalRow();
    ChapterCountFilter dirty;
    dirty.isDirty = true;
    total += co_await TBChapter().getTotalRow(dirty);
    total += co_await TBStatistic().getTotalRow();
    co_return total > 0;
}

QCoro::Task<bool> SyncUtil::checkExistsConflictData() {
    ChapterCountFilter conflict;
    conflict.isConflict = true;
    const qint64 count = co_await TBChapter().getTotalRow(conflict);
    co_return count > 0;
}

// An exception leaves the flags not yet updated in this round at their previous values. polling_
// is cleared after the try block, so a failed round does not stop later ones.
QCoro::Task<> SyncUtil::poll() {
    QPointer<SyncUtil> self(this);
    polling_ = true;
    try {
        if (!Account::_getInstance().isLogin()) {
            setIsExistsDirty(false);
            setIsExistsConflict(false);
        } else {
            const bool dirty = co_await checkExistsDirtyData();
            if (!self)
                co_return;
            setIsExistsDirty(dirty);
            const bool conflict = co_await checkExistsConflictData();
            if (!self)
                co_return;
            setIsExistsConflict(conflict);
        }
    } catch (...) {
        // An unreadable database is reported once per round; the next round tries again.
        LogUtil::e(QStringLiteral("同步状态检查失败: ") + async_detail::describe(std::current_exception()));
    }
    if (self)
        polling_ = false;
}

// Accepts the number as a JSON integer or as text: " 42 " gives 42, while "4x", an empty string or
// a fractional number gives nothing. Callers must treat nothing as a failed request, not as 0.
std::optional<qint64> SyncUtil::serverUsnOf(const ResponseEntity& reply) {
    if (reply.status != 200 || !reply.data)
        return std::nullopt;
    const auto& data = *reply.data;
    if (data.is_number_integer())
        return data.get<qint64>();
    if (data.is_string()) {
        bool ok = false;
        const qint64 value = QString::fromStdString(data.get<std::string>()).trimmed().toLongLong(&ok);
        if (ok)
            return value;
    }
    return std::nullopt;
}

// Only the first error of a run reaches listeners; doSync rearms this at the next start. Callers
// log their own details, since a later message is dropped here.
void SyncUtil::postError(const QString& message) {
    if (errorPosted_)
        return;
    errorPosted_ = true;
    SyncStateUpdateEvent event;
    event.status = SyncStatus::error;
    event.message = message;
    eventBus().fire(std::move(event));
}

void SyncUtil::postSyncing(SyncDataCategory category, QStringList ids, const QString& message) {
    SyncStateUpdateEvent event;
    event.status = SyncStatus::syncing;
    event.category = category;
    event.ids = std::move(ids);
    event.message = message;
    eventBus().fire(std::move(event));
}

QCoro::Task<> SyncUtil::doSync() {
    if (!Account::_getInstance().isLogin()) {
        if (loginPrompt_)
            loginPrompt_();
        else
            LogUtil::w(QStringLiteral("未登录，无法同步"));
        co_return;
    }
    if (isSyncing)
        co_return;
    // Set before the first co_await, so a second call arriving while this run is suspended returns
    // at the check above.
    isSyncing = true;
    errorPosted_ = false;
    SyncStateUpdateEvent started;
    started.status = SyncStatus::started;
    started.message = startedMessage;
    eventBus().fire(std::move(started));

    QPointer<SyncUtil> self(this);
    try {
        co_await run();
    } catch (...) {
        // Whatever breaks inside a run ends it cleanly: a flag left set would switch sync off
        // until the next start.
        const QString what = async_detail::describe(std::current_exception());
        LogUtil::e(QStringLiteral("同步异常: ") + what);
        if (self) {
            postError(what);
            SyncStateUpdateEvent finished;
            finished.status = SyncStatus::finished;
            finished.message = finishedMessage;
            eventBus().fire(std::move(finished));
        }
    }
    if (!self)
        co_return;
    // Cleared before the signal, so whoever resumes on runFinished finds the engine idle and can
    // start a new run.
    isSyncing = false;
    Q_EMIT runFinished();
}

QCoro::Task<> SyncUtil::awaitCurrentRun() {
    if (!isSyncing)
        co_return;
    co_await qCoro(this, &SyncUtil::runFinished);
}

// During a run the action goes to the database that run bound; outside one, runTransaction is
// called without a database.
QCoro::Task<bool> SyncUtil::transaction(TBBase::TransactionAction action) const {
    if (runDatabase_) {
        auto task = TBBase::runTransaction(*runDatabase_, std::move(action));
        co_return co_await std::move(task);
    }
    auto task = TBBase::runTransaction(std::move(action));
    co_return co_await std::move(task);
}

QCoro::Task<> SyncUtil::run() {
    QPointer<SyncUtil> self(this);
    const Database database = co_await WriterDB::instance().db();
    if (!self)
        co_return;
    runDatabase_ = database;
    // Releases the binding on every way out of run, including exceptions and early returns, so a
    // later transaction does not use a finished run's database.
    struct Unbind {
        QPointer<SyncUtil> engine;
        ~Unbind() {
            if (engine)
                engine->runDatabase_.reset();
        }
    } unbind{self};
    const std::optional<QString> deviceError = co_await Account::_getInstance().checkDeviceStatus();
    if (!self)
        co_return;
    if (deviceError) {
        postError(*deviceError);
        co_return;
    }
    const ResponseEntity state = co_await Http::_getInstance().request(API::getSyncState);
    if (!self)
        co_return;
    const std::optional<qint64> serverUsn = serverUsnOf(state);
    if (!serverUsn) {
        postError(state.message);
        co_return;
    }
    const TBSync mark = table<TBSync>();
    qint64 lastSyncUsn = co_await mark.findLastSyncUsn();
    if (!self)
        co_return;
    if (lastSyncUsn > *serverUsn) {
        // The server went back (restored): what it holds now is fetched again from the start.
        LogUtil::w(QStringLiteral("服务器同步号小于本地: lastSyncUsn=%1, serverSyncUsn=%2")
                       .arg(lastSyncUsn)
                       .arg(*serverUsn));
        // With a local mark of 120 and a server at 80, the mark counts as 0 and a full pull
        // follows. With the server at 0 the comparison below is equal, so nothing is pulled and
        // the run goes straight to the push. Only this local copy changes here, not the stored
        // mark.
        lastSyncUsn = 0;
    }
    // Stays true when no pull is needed; a pull that returns false skips the push, yet the
    // finished event is still sent.
    bool mayPush = true;
    if (lastSyncUsn < *serverUsn) {
        const bool isFull = lastSyncUsn == 0;
        LogUtil::d(QStringLiteral("下载数据 lastSyncUsn=%1, serverSyncUsn=%2, isFullPull=%3")
                       .arg(lastSyncUsn)
                       .arg(*serverUsn)
                       .arg(isFull ? QStringLiteral("true") : QStringLiteral("false")));
        mayPush = co_await _doPull(lastSyncUsn, isFull, *serverUsn);
        if (!self)
            co_return;
    }
    if (mayPush) {
        LogUtil::d(QStringLiteral("上传数据"));
        const bool pushed = co_await _doPush();
        if (!self)
            co_return;
        // Clears the flag without waiting for the next poll, which counts the rows again and
        // raises it if edits arrived meanwhile.
        if (pushed)
            setIsExistsDirty(false);
    }
    SyncStateUpdateEvent finished;
    finished.status = SyncStatus::finished;
    finished.message = finishedMessage;
    eventBus().fire(std::move(finished));
}

// Compares the numbers without pulling anything. A failed or unreadable reply gives false, just as
// equal numbers do.
QCoro::Task<bool> SyncUtil::checkServerData() {
    QPointer<SyncUtil> self(this);
    const ResponseEntity state = co_await Http::_getInstance().request(API::getSyncState);
    const std::optional<qint64> serverUsn = serverUsnOf(state);
    if (!self || !serverUsn)
        co_return false;
    const qint64 lastSyncUsn = co_await TBSync().findLastSyncUsn();
    co_return lastSyncUsn < *serverUsn;
}

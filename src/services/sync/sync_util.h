#pragma once

#include "data/http/response_entity.h"
#include "data/local/tb_base.h"
#include "event/events.h"

#include <QObject>
#include <QString>
#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class QTimer;

// The cloud sync engine: a one-second poll of the dirty and conflict state, the automatic sync
// timer and the sync run (device check, server number, pull, push) with its SyncStateUpdateEvents.
// One instance lives for the whole process; tests build their own with shortened intervals.
class SyncUtil : public QObject {
    Q_OBJECT
public:
    struct Intervals {
        int pollMs = 1000;
        qint64 minuteMs = 60'000;
    };

    static SyncUtil& instance();
    explicit SyncUtil(Intervals intervals, QObject* parent = nullptr);
    SyncUtil()
        : SyncUtil(Intervals{}) {}
    ~SyncUtil() override;

    static inline const QString autoSyncDurationKey = QStringLiteral("autoSyncDuration");
    static inline const QString startedMessage = QStringLiteral("同步开始");
    static inline const QString finishedMessage = QStringLiteral("同步结束");
    static inline const QString transactionFailed = QStringLiteral("事务操作失败");

    QTimer* autoSyncTimer = nullptr;
    bool isExistsDirty = false;
    bool isExistsConflict = false;
    bool isSyncing = false;

    qint64 autoSyncDuration() const { return autoSyncDuration_; }
    // Stores the interval; the timer keeps its old interval until checkAutoSyncTimer.
    void setAutoSyncDuration(qint64 minutes);
    void checkAutoSyncTimer();

    // Shown when a sync is asked for while logged out (the "单机模式" prompt, filled in by the
    // window, which owns the dialogs).
    using LoginPrompt = std::function<void()>;
    void setLoginPrompt(LoginPrompt prompt) { loginPrompt_ = std::move(prompt); }

    // Replaces the push of a run (tests of the run itself); empty restores the real push.
    using PushStep = std::function<QCoro::Task<bool>(SyncUtil&)>;
    void setPushStep(PushStep step) { pushStep_ = std::move(step); }

    QCoro::Task<> doSync();
    // Resumes when the run in progress has ended (at once when none runs), for callers that must
    // not go on while a run writes (closing the window).
    QCoro::Task<> awaitCurrentRun();
    QCoro::Task<bool> checkServerData();

    void setIsExistsDirty(bool value);
    void setIsExistsConflict(bool value);
    QCoro::Task<bool> checkExistsDirtyData();
    QCoro::Task<bool> checkExistsConflictData();
    // One round of the poll (the timer runs it every second).
    QCoro::Task<> poll();

    // The pull: every category after `afterUsn`; on success the sync mark becomes `markUsn` (the
    // server number read before the pull began), or the server's number read at the end when none
    // is given.
    QCoro::Task<bool> _doPull(qint64 afterUsn, bool isFull, std::optional<qint64> markUsn = std::nullopt);
    QCoro::Task<bool> _doPush();

    QCoro::Task<bool> _pushGroup();
    QCoro::Task<bool> _uploadBookCover();
    QCoro::Task<bool> _pushBook();
    QCoro::Task<bool> _pushVolume();
    QCoro::Task<bool> _pushChapter(bool isExpunged);
    QCoro::Task<bool> _pushStatistic();

    QCoro::Task<bool> _pullTrash(qint64 afterUsn, bool isFull);
    QCoro::Task<bool> _pullGroup(qint64 afterUsn, bool isFull);
    QCoro::Task<bool> _pullBook(qint64 afterUsn, bool isFull);
    QCoro::Task<bool> _pullVolume(qint64 afterUsn, bool isFull);
    QCoro::Task<bool> _pullChapter(qint64 afterUsn, bool isFull);
    QCoro::Task<bool> _pullStatistic(qint64 afterUsn, bool isFull);

    // The server's sequence number of a state reply: status 200 and integer data (integers sent
    // as text are accepted).
    static std::optional<qint64> serverUsnOf(const ResponseEntity& reply);
    // Posts an error event, at most one per run.
    void postError(const QString& message);
    // Posts the progress event of one applied page or written-back answer.
    static void postSyncing(SyncDataCategory category, QStringList ids, const QString& message);

    // A run binds the writing file once at its start and uses it for every read, write and
    // transaction: a logout or an account switch meanwhile must not send the page in flight, or
    // the sync mark, into another file. Outside a run (tests of one step) the current file.
    template <typename Table>
    Table table() const {
        return runDatabase_ ? Table(*runDatabase_) : Table();
    }
    QCoro::Task<bool> transaction(TBBase::TransactionAction action) const;

Q_SIGNALS:
    void runFinished();

private:
    QCoro::Task<> run();

    Intervals intervals_;
    qint64 autoSyncDuration_ = 0;
    QTimer* pollTimer_ = nullptr;
    bool polling_ = false;
    bool errorPosted_ = false;
    std::optional<Database> runDatabase_;
    LoginPrompt loginPrompt_;
    PushStep pushStep_;
};

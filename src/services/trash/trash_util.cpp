/*
 * Reads trashed book and chapter rows, restores or removes them, and runs the timed pass that
 * clears what has outlived its retention. The public writes each hand one lambda to the
 * transaction helper, and the helpers in the anonymous namespace do the row work on the executor
 * they receive. Timers and a finished sync both lead to startCheck and so to checkTrashData, which
 * lists candidates and then has removeExpiredBook and removeExpiredChapter decide again row by
 * row. The login and sync events maintain syncedUser_, loginAt_ and checkWaiting_, from which a
 * pass works out how much it may remove.
 */
#include "services/trash/trash_util.h"

#include "account/account.h"
#include "base/async.h"
#include "base/clock.h"
#include "base/log_util.h"
#include "data/local/tb_base.h"
#include "data/local/tb_book.h"
#include "data/local/tb_chapter.h"
#include "data/local/tb_chapter_history.h"
#include "data/local/tb_group.h"
#include "data/local/tb_volume.h"
#include "event/event_bus.h"
#include "event/events.h"

#include <QPointer>

#include <algorithm>
#include <memory>

namespace {
// The sort is stable, so rows trashed in the same millisecond keep the order the query gave them.
// Entries are dereferenced unchecked and must not be null.
template <typename Ptr>
void newestDeletionFirst(QList<Ptr>& items) {
    std::stable_sort(items.begin(), items.end(),
                     [](const Ptr& a, const Ptr& b) { return a->deletedAt > b->deletedAt; });
}

// Tasks are named before they are awaited: g++ 12 destroys temporaries of an awaited expression
// twice.
QCoro::Task<bool> transaction(TBBase::TransactionAction action) {
    auto task = TBBase::runTransaction(std::move(action));
    co_return co_await std::move(task);
}

// Still in the trash (not restored, not yet a tombstone) and trashed at or before `expiredBy`.
template <typename Record>
bool stillExpired(const Record& row, qint64 expiredBy, bool neverSyncedOnly) {
    // The time bound is inclusive: with expiredBy at 1000, a row trashed at 1000 qualifies and one
    // trashed at 1001 does not. A usn of 0 means the server has not been given the row.
    return row.deletedAt > 0 && row.expunged == 0 && row.deletedAt <= expiredBy &&
           !(neverSyncedOnly && row.usn != 0);
}

// The removals read each row's usn inside their transaction rather than trusting the caller's copy:
// a sync since the list was read may have given the row to the server, and deleting such a row
// physically would leave the server's copy to come back at the next pull.

void removeBook(SqlExecutor& ex, const QString& id, qint64 usn) {
    // Each row settles its own fate: usn 0 deletes it physically, any other usn leaves a tombstone
    // for the next push. A synced book can therefore lose an unsynced chapter outright while the
    // book itself stays as a tombstone.
    const TBVolume volumes;
    for (const VolumePtr& volume : volumes.findVolumeList(ex, VolumeListFilter{.bookId = id}))
        volumes.hardDeleteVolume(ex, volume->id, volume->usn == 0);
    const TBChapter chapters;
    for (const ChapterPtr& chapter : chapters.findChapterList(ex, ChapterListFilter{.bookId = id}))
        chapters.hardDeleteChapter(ex, chapter->id, chapter->usn == 0);
    TBBook().hardDeleteBook(ex, id, usn == 0);
}

void removeChapter(SqlExecutor& ex, const ChapterEntity& row) {
    const TBChapter chapters;
    // This has to precede the count below. With usn 0 the row is gone, so the last chapter of a
    // volume brings the count to 0; with a usn set, its tombstone still names the volume and keeps
    // it.
    chapters.hardDeleteChapter(ex, row.id, row.usn == 0);
    if (!row.volumeId.isEmpty()) {
        const TBVolume volumes;
        // Only a volume that is itself in the trash is looked for, so one still in use survives
        // losing its last chapter.
        const VolumePtr volume = volumes.findVolume(ex, row.volumeId, true, false);
        // Any row that still names the volume counts, tombstones included: the server must
        // learn of their removal before the volume can go.
        if (volume && chapters.getTotalRow(ex, ChapterCountFilter{.volumeId = row.volumeId}) == 0)
            volumes.hardDeleteVolume(ex, volume->id, volume->usn == 0);
    }
    // A limit of 0 keeps no history entry for the chapter. removeBook makes no such call, which is
    // why a book's chapter history stays.
    TBChapterHistory().clearExcessHistory(ex, row.id, 0);
}
} // namespace

TrashUtil& TrashUtil::instance() {
    // Lives as long as the process; its timers never stop.
    static TrashUtil* trash = new TrashUtil(firstCheckDelay, checkInterval);
    return *trash;
}

TrashUtil::TrashUtil(std::chrono::milliseconds firstDelay, std::chrono::milliseconds interval,
                     QObject* parent)
    : QObject(parent) {
    // The two timers start together, so the periodic one counts from construction and not from the
    // first pass: with the default delays, passes start after 5 seconds, 10 minutes, 20 minutes
    // and so on.
    first_.setSingleShot(true);
    connect(&first_, &QTimer::timeout, this, &TrashUtil::startCheck);
    connect(&periodic_, &QTimer::timeout, this, &TrashUtil::startCheck);
    first_.start(firstDelay);
    periodic_.start(interval);
    syncSub_ = eventBus().on<SyncStateUpdateEvent>([this](const SyncStateUpdateEvent& e) { onSyncState(e); });
    loginAt_ = Clock::nowMs();
    // A new login forgets the earlier sync even when the same user returns, so a full pass has to
    // wait for a successful run again.
    loginSub_ = eventBus().on<LoginSuccessEvent>([this](const auto&) {
        syncedUser_.reset();
        loginAt_ = Clock::nowMs();
    });
    // loginAt_ can stay as it is: a pass reads it only while logged in, and the next login
    // overwrites it.
    logoutSub_ = eventBus().on<LogoutSuccessEvent>([this](const auto&) { syncedUser_.reset(); });
}

// A finished event counts as success only if no error came after the last started one. Started,
// error, finished leaves syncedUser_ unchanged; started, syncing, finished sets it.
void TrashUtil::onSyncState(const SyncStateUpdateEvent& event) {
    switch (event.status) {
    case SyncStatus::started:
        runFailed_ = false;
        break;
    case SyncStatus::error:
        runFailed_ = true;
        break;
    case SyncStatus::finished: {
        const auto& user = Account::_getInstance().user;
        if (runFailed_ || !Account::_getInstance().isLogin() || !user)
            break;
        // Must be set before startCheck below, because the pass compares it with the account's
        // user id to decide whether it may be a full one.
        syncedUser_ = user->id;
        if (checkWaiting_) {
            checkWaiting_ = false;
            startCheck();
        }
        break;
    }
    case SyncStatus::syncing:
        break;
    }
}

void TrashUtil::startCheck() {
    // Overlapping calls from the timers and the sync handler need no guard here, since
    // checkTrashData returns at once while checking_ is set.
    fireAndForget(checkTrashData(), QStringLiteral("TrashUtil._checkTrashData"));
}

qint64 TrashUtil::trashPeriod() {
    const auto& user = Account::_getInstance().user;
    // The tests run from the outside in, so nothing absent is dereferenced. A stored period of 7
    // gives 7; a stored 0 or a missing level record gives 30.
    if (!user || !user->vip || !user->vip->trashPeriod || *user->vip->trashPeriod < 1)
        return defaultTrashPeriod;
    return *user->vip->trashPeriod;
}

qint64 TrashUtil::remainingMs(qint64 deletedAt) {
    // The arithmetic is in qint64 because 30 days are 2,592,000,000 ms, more than a 32-bit int
    // holds.
    return deletedAt + trashPeriod() * dayMs - Clock::nowMs();
}

// Shows the largest whole unit, rounded down: 25 hours left reads as 1 day, 86,399,999 ms as 23
// hours, 3,599,999 ms as 59 minutes and 59,999 ms as 0 minutes.
QString TrashUtil::getRemainingTime(qint64 deletedAt) {
    const qint64 r = remainingMs(deletedAt);
    // Exactly 0 counts as expired, which agrees with the inclusive bound in stillExpired.
    if (r < 1)
        return QStringLiteral("已过期");
    const qint64 days = r / dayMs;
    if (days > 0)
        return QStringLiteral("%1天").arg(days);
    const qint64 hours = (r % dayMs) / 3600000;
    if (hours < 1)
        return QStringLiteral("%1分钟").arg((r % 3600000) / 60000);
    return QStringLiteral("%1小时").arg(hours);
}

QCoro::Task<QList<BookPtr>> TrashUtil::getDeletedBooks() const {
    auto task = TBBook().findBookList(BookListFilter{.isDeleted = true, .isExpunged = false});
    QList<BookPtr> books = co_await std::move(task);
    newestDeletionFirst(books);
    co_return books;
}

QCoro::Task<QList<ChapterPtr>> TrashUtil::getAllDeletedChapters() const {
    auto task = TBChapter().findChapterList(ChapterListFilter{.isDeleted = true, .isExpunged = false});
    QList<ChapterPtr> chapters = co_await std::move(task);
    newestDeletionFirst(chapters);
    co_return chapters;
}

// The id is taken by value so that the coroutine frame owns it while the body is suspended.
QCoro::Task<QList<ChapterPtr>> TrashUtil::getDeletedChaptersByBookId(QString bookId) const {
    auto task = TBChapter().findChapterList(
        ChapterListFilter{.bookId = bookId, .isDeleted = true, .isExpunged = false});
    QList<ChapterPtr> chapters = co_await std::move(task);
    newestDeletionFirst(chapters);
    co_return chapters;
}

QCoro::Task<bool> TrashUtil::hardDeleteBook(BookEntity book) const {
    auto task = transaction([id = book.id.value(), usn = book.usn](SqlExecutor& ex) {
        // The caller's usn is only a fallback for a book row that is not found; volumes and
        // chapters naming the id are still removed in that case.
        const BookPtr stored = TBBook().findBook(ex, id, false);
        removeBook(ex, id, stored ? stored->usn : usn);
    });
    co_return co_await std::move(task);
}

QCoro::Task<bool> TrashUtil::hardDeleteChapter(ChapterEntity chapter) const {
    auto task = transaction([chapter](SqlExecutor& ex) {
        // The stored row also supplies the volume, so a chapter moved since it was listed has its
        // present volume checked for emptiness.
        const ChapterPtr stored = TBChapter().findChapter(ex, chapter.id);
        removeChapter(ex, stored ? *stored : chapter);
    });
    co_return co_await std::move(task);
}

// The clean-up's removals decide again inside their transaction, from the row as stored: its list
// was read earlier, and since then the user may have restored the item or a pull revived it.
QCoro::Task<bool> TrashUtil::removeExpiredBook(QString id, qint64 expiredBy, bool neverSyncedOnly) const {
    // A commit alone does not prove a removal: when the row no longer qualifies, the lambda
    // returns early and the transaction ends without a change. The flag is shared so that the
    // lambda can report which of the two happened.
    auto removed = std::make_shared<bool>(false);
    auto task = transaction([id, expiredBy, neverSyncedOnly, removed](SqlExecutor& ex) {
        const BookPtr stored = TBBook().findBook(ex, id, false);
        if (!stored || !stillExpired(*stored, expiredBy, neverSyncedOnly))
            return;
        removeBook(ex, id, stored->usn);
        *removed = true;
    });
    // Both values are needed, because the flag may already be true when the commit fails.
    const bool committed = co_await std::move(task);
    co_return committed&&* removed;
}

QCoro::Task<bool> TrashUtil::removeExpiredChapter(QString id, qint64 expiredBy, bool neverSyncedOnly) const {
    auto removed = std::make_shared<bool>(false);
    auto task = transaction([id, expiredBy, neverSyncedOnly, removed](SqlExecutor& ex) {
        const ChapterPtr stored = TBChapter().findChapter(ex, id);
        if (!stored || !stillExpired(*stored, expiredBy, neverSyncedOnly))
            return;
        // The whole stored row is passed on, since removeChapter needs its volumeId as well as its
        // usn.
        removeChapter(ex, *stored);
        *removed = true;
    });
    const bool committed = co_await std::move(task);
    co_return committed&&* removed;
}

QCoro::Task<bool> TrashUtil::restoreChapter(ChapterEntity chapter) const {
    auto task = transaction([chapter](SqlExecutor& ex) {
        const TBChapter chapters;
        const ChapterPtr stored = chapters.findChapter(ex, chapter.id);
        const QString volumeId = stored ? stored->volumeId : chapter.volumeId;
        if (!volumeId.isEmpty()) {
            const TBVolume volumes;
            // The volume comes back in the same transaction; otherwise the restored chapter would
            // belong to a volume still in the trash. The volume's other chapters are left as they
            // are.
            if (volumes.findVolume(ex, volumeId, true, false))
                volumes.restoreVolume(ex, volumeId);
        }
        chapters.restoreChapter(ex, chapter.id);
    });
    co_return co_await std::move(task);
}

QCoro::Task<bool> TrashUtil::deleteVolume(VolumeEntity volume) const {
    QStringList chapterIds;
    for (const ChapterPtr& chapter : std::as_const(volume.chapterList))
        chapterIds << chapter->id;
    auto task = transaction([id = volume.id.value(), usn = volume.usn, chapterIds](SqlExecutor& ex) {
        const TBChapter chapters;
        // Soft deletion keeps the rows, so the count below still includes these chapters and a
        // volume with at least one of them is trashed, not removed.
        for (const QString& chapterId : chapterIds)
            chapters.softDeleteChapter(ex, chapterId);
        const TBVolume volumes;
        // The count asks the database and not chapterList, so a chapter missing from the loaded
        // list, such as one trashed earlier, also keeps the volume available for a later restore.
        if (chapters.getTotalRow(ex, ChapterCountFilter{.volumeId = id}) > 0) {
            volumes.softDeleteVolume(ex, id);
        } else {
            const VolumePtr stored = volumes.findVolume(ex, id);
            volumes.hardDeleteVolume(ex, id, (stored ? stored->usn : usn) == 0);
        }
    });
    co_return co_await std::move(task);
}

QCoro::Task<bool> TrashUtil::deleteGroup(GroupEntity group) const {
    auto task = transaction([id = group.id.value(), usn = group.usn](SqlExecutor& ex) {
        const TBBook books;
        // Detaching the books and removing the group share one transaction, so a failure cannot
        // leave a book naming a group that is gone.
        for (const BookPtr& book : books.findBookList(ex, BookListFilter{.groupId = id})) {
            book->groupId = QString();
            books.updateBook(ex, *book);
        }
        const TBGroup groups;
        const GroupPtr stored = groups.findGroup(ex, id);
        groups.hardDeleteGroup(ex, id, (stored ? stored->usn : usn) == 0);
    });
    co_return co_await std::move(task);
}

QCoro::Task<> TrashUtil::checkTrashData() {
    if (checking_)
        co_return;
    const Account& account = Account::_getInstance();
    // Logged out, a pass is full straight away. Logged in, it is full only if the user last synced
    // is the current one, which also covers a change of account.
    const bool neverSyncedOnly = account.isLogin() && (!syncedUser_ || syncedUser_ != account.user->id);
    if (neverSyncedOnly)
        checkWaiting_ = true;
    checking_ = true;
    // The owner may be gone when a read comes back (a test's instance, the window's at exit).
    QPointer<TrashUtil> self(this);
    // Clears the flag on each way out, early returns and exceptions included; a flag left set
    // would block all later passes.
    struct Reset {
        QPointer<TrashUtil> owner;
        ~Reset() {
            if (owner)
                owner->checking_ = false;
        }
    } reset{self};

    int bookCount = 0;
    auto readingBooks = getDeletedBooks();
    const QList<BookPtr> books = co_await std::move(readingBooks);
    if (!self)
        co_return;
    const qint64 period = trashPeriod() * dayMs;
    // Fixed once for the whole pass. With a 30-day period, a login on day 100 and today day 105,
    // the limited pass uses day 70 and a full one day 75, so an item trashed on day 72 has to wait
    // for the sync.
    const qint64 expiredBy =
        neverSyncedOnly ? std::min(Clock::nowMs(), loginAt_) - period : Clock::nowMs() - period;
    for (const BookPtr& book : books) {
        // Judging the listed copy first saves a transaction for each row that plainly stays; the
        // binding decision is made on the stored row.
        if (book->deletedAt > expiredBy || (neverSyncedOnly && book->usn != 0))
            continue;
        auto removing = removeExpiredBook(book->id, expiredBy, neverSyncedOnly);
        const bool removed = co_await std::move(removing);
        if (!self)
            co_return;
        if (!removed)
            continue;
        LogUtil::i(QStringLiteral("清理过期书籍，id=%1，书籍名称=%2").arg(book->id, book->name));
        ++bookCount;
    }

    int chapterCount = 0;
    // Read after the books are done, so chapters that went with an expired book are no longer
    // listed or counted here.
    auto readingChapters = getAllDeletedChapters();
    const QList<ChapterPtr> chapters = co_await std::move(readingChapters);
    if (!self)
        co_return;
    for (const ChapterPtr& chapter : chapters) {
        if (chapter->deletedAt > expiredBy || (neverSyncedOnly && chapter->usn != 0))
            continue;
        auto removing = removeExpiredChapter(chapter->id, expiredBy, neverSyncedOnly);
        const bool removed = co_await std::move(removing);
        if (!self)
            co_return;
        if (!removed)
            continue;
        LogUtil::i(QStringLiteral("清理过期章节:%1，标题=%2").arg(chapter->id, chapter->title));
        ++chapterCount;
    }

    // One event per kind, however many items were removed. A pass cut short because its owner is
    // gone fires none.
    if (bookCount > 0) {
        eventBus().fire(AutoCleanBookTrashEvent{});
        LogUtil::i(QStringLiteral("清理了%1条过期书籍数据").arg(bookCount));
    }
    if (chapterCount > 0) {
        eventBus().fire(AutoCleanChapterTrashEvent{});
        LogUtil::i(QStringLiteral("清理了%1条过期章节数据").arg(chapterCount));
    }
}

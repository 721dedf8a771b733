#pragma once

#include "entity/book_entity.h"
#include "entity/chapter_entity.h"
#include "entity/group_entity.h"
#include "entity/volume_entity.h"
#include "event/event_bus.h"
#include "event/events.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>
#include <qcoro/qcorotask.h>

#include <chrono>
#include <optional>

// The trash of books, volumes and chapters: rows with deletedAt > 0 that are not tombstones. Lists
// it, tells how long each item has left, restores chapters, removes items for good (as tombstones
// when the server knows them) and, on a timer, removes every item whose retention has run out.
// It also holds the deletions that span several rows. Each write is one transaction of the
// current writing database and answers whether it committed.
class TrashUtil : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 dayMs = 86400000;
    static constexpr qint64 defaultTrashPeriod = 30;
    static constexpr std::chrono::milliseconds firstCheckDelay{5000};
    static constexpr std::chrono::milliseconds checkInterval{600000};

    // The process's trash; the first call starts its clean-up timers, which run for the whole run.
    static TrashUtil& instance();

    // A trash with its own clean-up schedule (tests).
    TrashUtil(std::chrono::milliseconds firstDelay, std::chrono::milliseconds interval,
              QObject* parent = nullptr);

    // Retention in days: the logged-in user's level record, else 30. A period below one day
    // counts as none: it would empty the trash within seconds of every deletion.
    static qint64 trashPeriod();
    // Milliseconds left before an item trashed at deletedAt expires (0 or less: expired).
    static qint64 remainingMs(qint64 deletedAt);
    // "已过期", "N天", "N小时" or "N分钟".
    static QString getRemainingTime(qint64 deletedAt);

    // Newest deletion first; chapters come without their text.
    QCoro::Task<QList<BookPtr>> getDeletedBooks() const;
    QCoro::Task<QList<ChapterPtr>> getAllDeletedChapters() const;
    QCoro::Task<QList<ChapterPtr>> getDeletedChaptersByBookId(QString bookId) const;

    // The book with all its volumes and chapters (history kept).
    QCoro::Task<bool> hardDeleteBook(BookEntity book) const;
    // The chapter, its history and its trashed volume once no chapter row names that any more.
    QCoro::Task<bool> hardDeleteChapter(ChapterEntity chapter) const;
    // The chapter and, when it is in the trash, its volume.
    QCoro::Task<bool> restoreChapter(ChapterEntity chapter) const;
    // Trashes the volume's loaded chapters, then the volume; a volume no chapter row names is
    // removed for good instead.
    QCoro::Task<bool> deleteVolume(VolumeEntity volume) const;
    // Moves the group's books to the top level and removes the group for good.
    QCoro::Task<bool> deleteGroup(GroupEntity group) const;

    // One clean-up pass: expired books, then expired chapters; posts AutoCleanBookTrashEvent and
    // AutoCleanChapterTrashEvent when it removed any. A pass that starts while another runs does
    // nothing. While logged in, a full pass waits for this login's first successful sync: until
    // then this device may not have heard that another one restored an item, and a tombstone pushed
    // now would empty the restored book everywhere. The waiting pass runs when that sync ends.
    // Meanwhile (syncs failing, or none run) a pass removes only what no other device can know:
    // items never synced whose retention ran out before this login.
    QCoro::Task<> checkTrashData();

private:
    friend class TestTrashUtil;
    void startCheck();
    void onSyncState(const SyncStateUpdateEvent& event);
    // The clean-up's removals: nothing happens unless the stored row is still trashed, not a
    // tombstone, and trashed at or before `expiredBy`. True when the row was removed.
    // With `neverSyncedOnly` a row the server has (usn set) stays.
    QCoro::Task<bool> removeExpiredBook(QString id, qint64 expiredBy, bool neverSyncedOnly) const;
    QCoro::Task<bool> removeExpiredChapter(QString id, qint64 expiredBy, bool neverSyncedOnly) const;

    QTimer first_;
    QTimer periodic_;
    bool checking_ = false;
    // The user whose login has had a successful sync; reset at every login and logout.
    std::optional<qint64> syncedUser_;
    // When this login began (the start of the run for a session restored at start-up).
    qint64 loginAt_ = 0;
    bool runFailed_ = false;
    bool checkWaiting_ = false;
    EventBus::Subscription syncSub_;
    EventBus::Subscription loginSub_;
    EventBus::Subscription logoutSub_;
};

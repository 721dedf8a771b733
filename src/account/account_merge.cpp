#include "account/account.h"
#include "account/offline_merge.h"

#include "base/log_util.h"
#include "data/local/tb_book.h"
#include "data/local/tb_chapter.h"
#include "data/local/tb_group.h"
#include "data/local/tb_statistic.h"
#include "data/local/tb_volume.h"
#include "data/local/writer_db.h"
#include "event/event_bus.h"
#include "event/events.h"

#include <QPointer>
#include <QScopeGuard>

#include <coroutine>
#include <utility>
#include <vector>

namespace {
// What was written while logged out, as plain copies: they go to the database worker.
struct OfflineData {
    std::vector<GroupEntity> groups;
    std::vector<BookEntity> books;
    std::vector<VolumeEntity> volumes;
    std::vector<ChapterEntity> chapters;
    std::vector<StatisticEntity> statistics;
};

template <typename Ptr>
auto copies(const QList<Ptr>& list) {
    std::vector<typename Ptr::element_type> out;
    out.reserve(static_cast<size_t>(list.size()));
    for (const auto& item : list) {
        if (item)
            out.push_back(*item);
    }
    return out;
}

// Mappers and arguments are named locals, never temporaries inside a co_await operand (g++ 12
// destroys those twice).
QCoro::Task<OfflineData> readOffline(Database offline) {
    OfflineData data;
    const TBGroup groups(offline);
    const TBBook books(offline);
    const TBVolume volumes(offline);
    const TBChapter chapters(offline);
    const TBStatistic statistics(offline);
    const QList<GroupPtr> groupRows = co_await groups.findGroupList();
    data.groups = copies(groupRows);
    const QList<BookPtr> bookRows = co_await books.findBookList();
    data.books = copies(bookRows);
    const QList<VolumePtr> volumeRows = co_await volumes.findVolumeList();
    data.volumes = copies(volumeRows);
    ChapterListFilter everyChapter;
    everyChapter.containsContent = true;
    const QList<ChapterPtr> chapterRows = co_await chapters.findChapterList(everyChapter);
    data.chapters = copies(chapterRows);
    const QList<StatisticEntity> statisticRows = co_await statistics.findStatisticList();
    data.statistics.assign(statisticRows.cbegin(), statisticRows.cend());
    co_return data;
}

// Whether the user's file already holds a row with this id. The offline file is dropped only after
// the merge has committed, so a merge cut short between the two runs again at the next login: the
// rows it carried over then keep the account's copy, and the repeated merge succeeds.
bool held(SqlExecutor& ex, const char* table, const QString& id) {
    return !TBBase::rawQuery(ex, QStringLiteral("SELECT 1 FROM %1 WHERE id = ?").arg(QLatin1String(table)),
                             {id})
                .empty();
}

// One transaction on the user's database. Groups and books go after the user's own shelf items,
// in their offline order; every row keeps its id, sequence number and times and is marked dirty so
// the next sync uploads it.
void mergeInto(SqlExecutor& ex, OfflineData data) {
    const TBGroup groups;
    const TBBook books;
    const TBVolume volumes;
    const TBChapter chapters;
    const TBStatistic statistics;
    const CreateOptions merge{.isMergeData = true, .isSyncData = false};
    for (auto& group : data.groups) {
        if (held(ex, "book_group", group.id))
            continue;
        group.sort = groups.getZeroGroupBookAndGroupSort(ex) + 1;
        groups.createGroup(ex, group, merge);
    }
    for (auto& book : data.books) {
        if (held(ex, "book", book.id))
            continue;
        book.sort = groups.getZeroGroupBookAndGroupSort(ex) + 1;
        books.createBook(ex, book, merge);
    }
    for (auto& volume : data.volumes)
        if (!held(ex, "book_volume", volume.id))
            volumes.createVolume(ex, volume, merge);
    for (auto& chapter : data.chapters)
        if (!held(ex, "book_chapter", chapter.id))
            chapters.createChapter(ex, chapter, merge);
    for (auto& statistic : data.statistics)
        if (!held(ex, "book_statistic", statistic.id))
            statistics.createStatistic(ex, statistic, merge);
}

// The merges running now (a login, a logout and the next login may overlap), and the writers
// waiting for them to end.
int mergesRunning = 0;
std::vector<std::coroutine_handle<>> mergeWaiters;

void endMerge() {
    if (--mergesRunning > 0)
        return;
    const auto waiters = std::exchange(mergeWaiters, {});
    for (const std::coroutine_handle<> waiter : waiters)
        waiter.resume();
}
} // namespace

bool OfflineMerge::isRunning() {
    return mergesRunning > 0;
}

QCoro::Task<> OfflineMerge::awaitEnd() {
    struct Turn {
        bool await_ready() const noexcept { return !isRunning(); }
        void await_suspend(std::coroutine_handle<> waiter) { mergeWaiters.push_back(waiter); }
        void await_resume() const noexcept {}
    };
    Turn turn;
    co_await turn;
}

QCoro::Task<void> Account::mergeData() {
    if (!isLogin())
        co_return;
    ++mergesRunning;
    const auto ended = qScopeGuard(&endMerge);
    QPointer<Account> self(this);
    try {
        const Database offline = co_await WriterDB::instance().offlineDB();
        const TBBook offlineBooks(offline);
        const qint64 bookRows = co_await offlineBooks.getTotalRow();
        if (bookRows > 0) {
            OfflineData data = co_await readOffline(offline);
            auto shared = std::make_shared<const OfflineData>(std::move(data));
            TBBase::TransactionAction action = [shared](SqlExecutor& ex) { mergeInto(ex, *shared); };
            const bool merged = co_await TBBase::runTransaction(std::move(action));
            co_await offline.close();
            if (!merged) {
                // Nothing was merged; the offline file stays for a later attempt.
                co_return;
            }
            co_await WriterDB::instance().dropOfflineDB();
        }
    } catch (const std::exception& error) {
        LogUtil::e(
            QStringLiteral("merging the offline books failed: %1").arg(QString::fromUtf8(error.what())));
        co_return;
    }
    if (self)
        eventBus().fire(LoginSuccessEvent{});
}

/*
 * Collects the figures about local data and remote storage and turns them into display texts. The
 * two loaders are independent and announce changed with different keys, "local" and "storage", so
 * a view can tell which part is new. clearFragment sends the clearing request, then refreshes the
 * storage figures and runs a sync.
 */
#include "pages/bookshelf/logics/data_sync_logic.h"

#include "appearance/hud_util.h"
#include "data/http/api.h"
#include "data/http/http.h"
#include "data/local/tb_book.h"
#include "data/local/tb_chapter.h"
#include "data/local/tb_group.h"
#include "data/local/tb_statistic.h"
#include "data/local/tb_sync.h"
#include "data/local/tb_volume.h"
#include "services/sync/sync_util.h"

#include <QPointer>

QCoro::Task<> DataSyncLogic::getLastSyncUsn() {
    QPointer<DataSyncLogic> self(this);
    auto usnTask = TBSync().findLastSyncUsn();
    const qint64 usn = co_await std::move(usnTask);
    auto groupTask = TBGroup().getTotalRow();
    const qint64 groups = co_await std::move(groupTask);
    auto bookTask = TBBook().getTotalRow(true);
    const qint64 books = co_await std::move(bookTask);
    auto volumeTask = TBVolume().getTotalRow();
    const qint64 volumes = co_await std::move(volumeTask);
    ChapterCountFilter chapterFilter;
    chapterFilter.isDirty = true;
    auto chapterTask = TBChapter().getTotalRow(chapterFilter);
    const qint64 chapters = co_await std::move(chapterTask);
    auto statisticTask = TBStatistic().getTotalRow();
    const qint64 statistics = co_await std::move(statisticTask);
    if (!self)
        co_return;
    // The values were gathered in locals over several waits and are stored together here, so a
    // view never sees a half-updated set.
    lastSyncUsn_ = usn;
    groups_ = groups;
    books_ = books;
    volumes_ = volumes;
    chapters_ = chapters;
    statistics_ = statistics;
    Q_EMIT changed(QStringLiteral("local"));
}

QCoro::Task<> DataSyncLogic::getStorage() {
    QPointer<DataSyncLogic> self(this);
    auto task = Http::_getInstance().request(API::getStorage);
    const ResponseEntity reply = co_await std::move(task);
    // Any reply other than a 200 with a JSON object leaves the earlier figures in place and
    // announces nothing.
    if (!self || reply.status != 200 || !reply.data || !reply.data->is_object())
        co_return;
    storage_ = StorageEntity::fromJson(*reply.data);
    Q_EMIT changed(QStringLiteral("storage"));
}

QCoro::Task<bool> DataSyncLogic::clearFragment() {
    QPointer<DataSyncLogic> self(this);
    HUDUtil::showLoading(cleaning);
    auto task = Http::_getInstance().request(API::clearFragment);
    const ResponseEntity reply = co_await std::move(task);
    // A refused request ends here with the reply's own message, before the storage is read or a
    // sync starts.
    if (reply.status != 200) {
        HUDUtil::showToast(reply.message);
        co_return false;
    }
    if (self) {
        auto storageTask = self->getStorage();
        co_await std::move(storageTask);
    }
    // The sync runs even when this object is gone, and the loading layer stays up until it ends.
    // The result true speaks for the clearing request only, not for the storage read or the sync.
    auto syncTask = SyncUtil::instance().doSync();
    co_await std::move(syncTask);
    HUDUtil::dismiss();
    co_return true;
}

namespace {
// The member pointer picks the figure, so one function serves the three storage fields. A value of
// 120 gives "120SP"; before the first successful reply the text is "-SP".
QString spText(const std::optional<StorageEntity>& storage, qint64 StorageEntity::*field) {
    return (storage ? QString::number((*storage).*field) : QStringLiteral("-")) + QStringLiteral("SP");
}
} // namespace

// With 30 used of 100 this gives "30SP/100SP", and "-SP/-SP" while no figures are loaded.
QString DataSyncLogic::usageText() const {
    return spText(storage_, &StorageEntity::usedSP) + QLatin1Char('/') +
           spText(storage_, &StorageEntity::totalSP);
}

QString DataSyncLogic::fragmentText() const {
    return spText(storage_, &StorageEntity::expungedSP);
}

QList<QPair<QString, QString>> DataSyncLogic::dirtyRows() const {
    const QList<QPair<QString, qint64>> all = {
        {QStringLiteral("分组信息"), groups_},     {QStringLiteral("书籍信息"), books_},
        {QStringLiteral("分卷信息"), volumes_},    {QStringLiteral("章节信息"), chapters_},
        {QStringLiteral("码字信息"), statistics_},
    };
    QList<QPair<QString, QString>> rows;
    // Rows keep the order of the table and zero counts are left out: 2 groups and 5 chapters with
    // all else at 0 give two rows, "2条" and "5条". The list is empty when all counts are 0.
    for (const auto& [title, count] : all)
        if (count > 0)
            rows.append({title, QString::number(count) + QStringLiteral("条")});
    return rows;
}

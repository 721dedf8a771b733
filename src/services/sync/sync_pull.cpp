// The pull half of a sync run: the server's trash list, then every category page by page, each
// page applied in one local transaction, and finally the sync mark.
#include "services/sync/sync_util.h"

#include "base/log_util.h"
#include "data/http/api.h"
#include "data/http/http.h"
#include "data/local/tb_book.h"
#include "data/local/tb_chapter.h"
#include "data/local/tb_chapter_conflict.h"
#include "data/local/tb_chapter_history.h"
#include "data/local/tb_group.h"
#include "data/local/tb_statistic.h"
#include "data/local/tb_sync.h"
#include "data/local/tb_volume.h"
#include "entity/book_entity.h"
#include "entity/chapter_entity.h"
#include "entity/chapter_json_text.h"
#include "entity/group_entity.h"
#include "entity/history_entity.h"
#include "entity/statistic_entity.h"
#include "entity/trash_entity.h"
#include "entity/volume_entity.h"
#include "event/event_bus.h"
#include "event/events.h"
#include "services/sync/pull_page.h"

#include <QHash>
#include <QPointer>
#include <QSet>

#include <algorithm>
#include <memory>
#include <vector>

using json = nlohmann::ordered_json;

namespace {

constexpr int pageCount = 100;
constexpr int trashPageCount = 1000;
constexpr qint64 chapterMinSize = 2097152;

struct PullSpec {
    const API* api = nullptr;
    QString name; // the category's word in the log texts
    SyncDataCategory category = SyncDataCategory::group;
    bool sendsMinSize = false;
};

bool isPage(const ResponseEntity& reply) {
    return reply.status == 200 && reply.data && reply.data->is_array();
}

bool allObjects(const json& page) {
    for (const json& item : page)
        if (!item.is_object())
            return false;
    return true;
}

// Writes a page of server records inside the page's transaction.
template <typename Record>
using PageApply = void (*)(SqlExecutor&, std::vector<Record>&);
// Reads one record of a page's text (PulledChapter::readFlat).
template <typename Record>
using ItemRead = bool (*)(json_text::FlatObjectReader&, Record&);

template <typename Record, void (*apply)(SqlExecutor&, Record&)>
void eachRecord(SqlExecutor& ex, std::vector<Record>& page) {
    for (Record& record : page)
        apply(ex, record);
}

// The reader of a reply's text that keeps the page's records in `page` when it takes the reply.
template <typename Record>
std::function<std::optional<QString>(const QByteArray&)>
pageTextReader(std::shared_ptr<std::optional<std::vector<Record>>> page, ItemRead<Record> read) {
    return [page, read](const QByteArray& body) {
        std::vector<Record> records;
        const pull_page::ItemReader item = [&records, read](json_text::FlatObjectReader& in) {
            Record record;
            if (!read(in, record))
                return false;
            records.push_back(std::move(record));
            return true;
        };
        std::optional<QString> message =
            pull_page::readPlainPage(std::string_view(body.constData(), std::size_t(body.size())), item);
        if (message)
            *page = std::move(records);
        return message;
    };
}

// One category, page after page. `apply` writes a page's records inside the page's transaction.
// A page's transaction runs on the database worker while the next page is asked for and read;
// it is settled (and its progress posted) before that page is applied, and before any return.
// With `readItem`, a page in the plain form is read from the reply's text without its map.
template <typename Record>
QCoro::Task<bool> pullCategory(SyncUtil* engine, PullSpec spec, qint64 afterUsn, bool isFull,
                               PageApply<Record> apply, ItemRead<Record> readItem = nullptr) {
    QPointer<SyncUtil> self(engine);
    struct Pending {
        QCoro::Task<bool> transaction;
        QStringList ids;
        QString message;
    };
    std::optional<Pending> pending;
    // Every page of the category is read and inflated into the same memory.
    const auto buffers = std::make_shared<HttpBodyBuffers>();
    // The settled page's outcome: true when there was none or it was applied.
    const auto settled = [&](bool applied) {
        if (!applied) {
            LogUtil::e(QStringLiteral("下载") + spec.name +
                       QStringLiteral("数据成功，更新本地数据事务操作失败"));
            engine->postError(SyncUtil::transactionFailed);
            return false;
        }
        SyncUtil::postSyncing(spec.category, pending->ids, pending->message);
        return true;
    };
    for (;;) {
        json query = json::object();
        query["afterUsn"] = afterUsn;
        query["count"] = pageCount;
        if (spec.sendsMinSize)
            query["minSize"] = chapterMinSize;
        query["isFull"] = isFull;
        HttpRequestArgs args;
        args.queryParameters = std::move(query);
        args.bodyBuffers = buffers;
        auto textPage = std::make_shared<std::optional<std::vector<Record>>>();
        if (readItem)
            args.readBody = pageTextReader(textPage, readItem);
        const ResponseEntity reply = co_await Http::_getInstance().request(*spec.api, std::move(args));
        if (pending) {
            const bool applied = co_await std::move(pending->transaction);
            if (!self || !settled(applied))
                co_return false;
            pending.reset();
        }
        if (!self)
            co_return false;
        auto records = std::make_shared<std::vector<Record>>();
        if (*textPage) {
            *records = std::move(**textPage);
        } else if (!isPage(reply) || !allObjects(*reply.data)) {
            LogUtil::e(QStringLiteral("下载") + spec.name + QStringLiteral("失败:") + reply.message);
            engine->postError(reply.message);
            co_return false;
        } else {
            records->reserve(reply.data->size());
            for (const json& item : *reply.data)
                records->push_back(Record::fromJson(item));
        }
        if (records->empty())
            co_return true;

        QStringList ids;
        ids.reserve(qsizetype(records->size()));
        for (const Record& record : *records)
            ids.append(record.id);
        const qint64 lastUsn = records->back().usn;
        const auto size = records->size();
        TBBase::TransactionAction action = [records, apply](SqlExecutor& ex) { apply(ex, *records); };
        auto applying = engine->transaction(std::move(action));
        pending.emplace(Pending{std::move(applying), std::move(ids), reply.message});
        if (size < std::size_t(pageCount) || lastUsn <= afterUsn) {
            const bool applied = co_await std::move(pending->transaction);
            if (!self || !settled(applied))
                co_return false;
            pending.reset();
        }
        if (size < std::size_t(pageCount))
            co_return true;
        if (lastUsn <= afterUsn) {
            // A full page that does not move forward would be asked for again for ever.
            LogUtil::e(QStringLiteral("下载") + spec.name + QStringLiteral("失败:同步号未递增 ") +
                       QString::number(lastUsn));
            engine->postError(reply.message);
            co_return false;
        }
        afterUsn = lastUsn;
    }
}

// A row edited here after the server's copy was made (the sync mark can lag behind this device's
// own push, so the copy may even be that push) keeps its fields and stays dirty for the next push;
// it only takes the server's number.
template <typename Record>
bool keepsLocalEdit(SqlExecutor& ex, const char* table, const Record& l, const Record& r) {
    if (l.dirty != 1 || l.updatedAt <= r.updatedAt)
        return false;
    TBBase::rawUpdate(ex, QStringLiteral("UPDATE %1 SET usn = ? WHERE id = ?").arg(QLatin1String(table)),
                      {std::max(l.usn, r.usn), l.id});
    return true;
}

void applyGroup(SqlExecutor& ex, GroupEntity& r) {
    const TBGroup table;
    if (const GroupPtr l = table.findGroup(ex, r.id)) {
        if (r.expunged == 1)
            table.deleteGroupFromDB(ex, r.id);
        else if (!keepsLocalEdit(ex, "book_group", *l, r))
            table.updateGroup(ex, r, {.isSyncData = true});
    } else if (r.expunged != 1) {
        table.createGroup(ex, r, {.isSyncData = true});
    }
}

void applyBook(SqlExecutor& ex, BookEntity& r) {
    const TBBook table;
    if (const BookPtr l = table.findBook(ex, r.id, false)) {
        if (r.expunged == 1)
            table.deleteBookFromDB(ex, r.id);
        else if (!keepsLocalEdit(ex, "book", *l, r))
            table.updateBook(ex, r, {.isSyncData = true});
    } else if (r.expunged != 1) {
        table.createBook(ex, r, {.isSyncData = true});
    }
}

void applyVolume(SqlExecutor& ex, VolumeEntity& r) {
    const TBVolume table;
    if (const VolumePtr l = table.findVolume(ex, r.id)) {
        if (r.expunged == 1)
            table.deleteVolumeFromDB(ex, r.id);
        else if (!keepsLocalEdit(ex, "book_volume", *l, r))
            table.updateVolume(ex, r, {.isSyncData = true});
    } else if (r.expunged != 1) {
        table.createVolume(ex, r, {.isSyncData = true});
    }
}

// What was typed here since the last sync stays reachable in the chapter's history when the
// server's copy replaces or removes the chapter.
void keepLocalText(SqlExecutor& ex, const ChapterEntity& l) {
    HistoryEntity snapshot;
    snapshot.chapterId = l.id;
    snapshot.title = l.title;
    snapshot.content = l.content;
    snapshot.wordCount = l.wordCount;
    TBChapterHistory().createHistory(ex, snapshot);
}

// A dirty live chapter holds text the server has not seen.
bool holdsUnsentText(const ChapterEntity& l) {
    return l.dirty == 1 && l.expunged == 0;
}

// Parks the server's copy of a conflicted chapter (one row per chapter id).
void parkServerCopy(SqlExecutor& ex, ChapterEntity r) {
    const TBChapterConflict conflicts;
    if (conflicts.findChapter(ex, r.id))
        conflicts.updateChapter(ex, r, {.containsContent = true, .isSyncData = true});
    else
        conflicts.createChapter(ex, r, {.isSyncData = true});
}

// `local` is the stored row without its text (the text matters only against local edits, and
// most rows are looked up without it). New chapters are written by the page's `creator`.
void applyChapter(SqlExecutor& ex, ChapterEntity& r, const ChapterPtr& local, TBChapter::Creator& creator) {
    const TBChapter table;
    if (!local) {
        if (r.expunged != 1)
            creator.create(r, {.isSyncData = true});
        return;
    }
    ChapterEntity& l = *local;
    if (l.dirty == 1) {
        if (const ChapterPtr full = table.findChapter(ex, r.id))
            l.content = full->content;
    }
    const bool textDiffers = l.title != r.title || l.content != r.content;
    if (r.expunged == 1) {
        if (holdsUnsentText(l) && textDiffers)
            keepLocalText(ex, l);
        table.deleteChapterFromDB(ex, r.id);
        return;
    }
    if (l.usn >= r.usn)
        return; // this server copy (or a later one) was applied before
    // A chapter already in conflict keeps its text until the user decides: only the parked
    // server copy follows the server.
    const bool inConflict = l.conflict == 1 || (l.dirty == 1 && r.updatedAt < l.updatedAt && textDiffers);
    if (inConflict) {
        parkServerCopy(ex, r);
        l.conflict = 1;
        l.usn = r.usn;
        table.updateChapter(ex, l);
        return;
    }
    if (l.dirty == 1 && textDiffers)
        keepLocalText(ex, l); // the server's copy wins by the rule
    table.updateChapter(ex, r, {.containsContent = true, .isSyncData = true});
}

// A chapter of a pulled page keeps its text in the UTF-8 the reply carried it in, unescaped: a new
// row stores those bytes as they are, and the text is decoded only for a chapter stored here
// already.
struct PulledChapter : ChapterEntity {
    std::optional<QByteArray> contentBytes;

    static PulledChapter fromJson(const json& item) {
        PulledChapter chapter;
        static_cast<ChapterEntity&>(chapter) = ChapterEntity::fromJson(item);
        return chapter;
    }
    static bool readFlat(json_text::FlatObjectReader& in, PulledChapter& chapter) {
        return ChapterJsonText::readFlatKeepingContent(in, chapter, chapter.contentBytes);
    }
    void decodeContent() {
        if (!contentBytes)
            return;
        content = QString::fromUtf8(*contentBytes);
        contentBytes.reset();
    }
};

// The rows a page names are looked up in one go before it is applied. Applying a record writes
// its own row only, so only a chapter the page names a second time is looked up again.
void applyChapterPage(SqlExecutor& ex, std::vector<PulledChapter>& page) {
    const TBChapter table;
    QStringList ids;
    ids.reserve(qsizetype(page.size()));
    for (const ChapterEntity& r : page)
        ids.append(r.id);
    QHash<QString, ChapterPtr> stored;
    for (ChapterPtr& row : table.findChapters(ex, ids, false))
        stored.insert(row->id, std::move(row));
    QSet<QString> applied;
    TBChapter::Creator creator(table, ex);
    for (PulledChapter& r : page) {
        ChapterPtr local;
        if (applied.contains(r.id)) {
            local = table.findChapter(ex, r.id, false);
        } else {
            applied.insert(r.id);
            local = stored.value(r.id);
        }
        if (!local && r.expunged != 1 && r.contentBytes) {
            creator.create(r, {.isSyncData = true}, *r.contentBytes);
            continue;
        }
        r.decodeContent();
        applyChapter(ex, r, local, creator);
    }
}

void applyStatistic(SqlExecutor& ex, StatisticEntity& r) {
    const TBStatistic table;
    if (table.findStatistic(ex, r.id))
        table.updateStatistic(ex, r);
    else
        table.createStatistic(ex, r, {.isSyncData = true});
}

} // namespace

QCoro::Task<bool> SyncUtil::_pullGroup(qint64 afterUsn, bool isFull) {
    return pullCategory<GroupEntity>(this, {&API::pullGroup, QStringLiteral("分组"), SyncDataCategory::group},
                                     afterUsn, isFull, &eachRecord<GroupEntity, &applyGroup>);
}

QCoro::Task<bool> SyncUtil::_pullBook(qint64 afterUsn, bool isFull) {
    return pullCategory<BookEntity>(this, {&API::pullBook, QStringLiteral("书籍"), SyncDataCategory::book},
                                    afterUsn, isFull, &eachRecord<BookEntity, &applyBook>);
}

QCoro::Task<bool> SyncUtil::_pullVolume(qint64 afterUsn, bool isFull) {
    return pullCategory<VolumeEntity>(this,
                                      {&API::pullVolume, QStringLiteral("分卷"), SyncDataCategory::volume},
                                      afterUsn, isFull, &eachRecord<VolumeEntity, &applyVolume>);
}

QCoro::Task<bool> SyncUtil::_pullChapter(qint64 afterUsn, bool isFull) {
    return pullCategory<PulledChapter>(
        this, {&API::pullChapter, QStringLiteral("章节"), SyncDataCategory::chapter, true}, afterUsn, isFull,
        &applyChapterPage, &PulledChapter::readFlat);
}

QCoro::Task<bool> SyncUtil::_pullStatistic(qint64 afterUsn, bool isFull) {
    return pullCategory<StatisticEntity>(
        this, {&API::pullStatistic, QStringLiteral("统计"), SyncDataCategory::statistic}, afterUsn, isFull,
        &eachRecord<StatisticEntity, &applyStatistic>);
}

QCoro::Task<bool> SyncUtil::_pullTrash(qint64 afterUsn, bool isFull) {
    if (isFull)
        co_return true;
    QPointer<SyncUtil> self(this);
    for (;;) {
        json query = json::object();
        query["afterUsn"] = afterUsn;
        query["count"] = trashPageCount;
        HttpRequestArgs args;
        args.queryParameters = std::move(query);
        const ResponseEntity reply = co_await Http::_getInstance().request(API::pullTrash, std::move(args));
        if (!self)
            co_return false;
        if (!isPage(reply) || !allObjects(*reply.data)) {
            LogUtil::e(QStringLiteral("下载垃圾失败:") + reply.message);
            postError(reply.message);
            co_return false;
        }
        if (reply.data->empty())
            co_return true;

        // Lists in the order of dataType: groups, books, volumes, chapters.
        auto kinds = std::make_shared<std::array<QStringList, 4>>();
        std::optional<qint64> lastUsn;
        for (const json& item : *reply.data) {
            const TrashEntity entry = TrashEntity::fromJson(item);
            lastUsn = entry.usn;
            if (!entry.dataId || !entry.dataType)
                continue;
            bool ok = false;
            const int type = entry.dataType->toInt(&ok);
            if (ok && type >= 0 && type < 4)
                (*kinds)[type].append(*entry.dataId);
        }
        TBBase::TransactionAction action = [kinds](SqlExecutor& ex) {
            if (!(*kinds)[0].isEmpty())
                TBGroup().deleteBatchGroupFromDB(ex, (*kinds)[0]);
            if (!(*kinds)[1].isEmpty())
                TBBook().deleteBatchBookFromDB(ex, (*kinds)[1]);
            if (!(*kinds)[2].isEmpty())
                TBVolume().deleteBatchVolumeFromDB(ex, (*kinds)[2]);
            if (!(*kinds)[3].isEmpty()) {
                const TBChapter chapters;
                for (const QString& id : std::as_const((*kinds)[3]))
                    if (const ChapterPtr l = chapters.findChapter(ex, id); l && holdsUnsentText(*l))
                        keepLocalText(ex, *l);
                chapters.deleteBatchChapterFromDB(ex, (*kinds)[3]);
            }
        };
        auto applying = transaction(std::move(action));
        const bool applied = co_await std::move(applying);
        if (!self)
            co_return false;
        if (!applied) {
            LogUtil::e(QStringLiteral("下载垃圾数据成功，更新本地数据事务操作失败"));
            postError(transactionFailed);
            co_return false;
        }
        const SyncDataCategory categories[] = {SyncDataCategory::group, SyncDataCategory::book,
                                               SyncDataCategory::volume, SyncDataCategory::chapter};
        for (int i = 0; i < 4; ++i)
            if (!(*kinds)[i].isEmpty())
                SyncUtil::postSyncing(categories[i], (*kinds)[i], reply.message);
        if (reply.data->size() < std::size_t(trashPageCount))
            co_return true;
        if (!lastUsn || *lastUsn <= afterUsn) {
            LogUtil::e(QStringLiteral("下载垃圾失败:同步号未递增"));
            postError(reply.message);
            co_return false;
        }
        afterUsn = *lastUsn;
    }
}

QCoro::Task<bool> SyncUtil::_doPull(qint64 afterUsn, bool isFull, std::optional<qint64> markUsn) {
    QPointer<SyncUtil> self(this);
    using Puller = QCoro::Task<bool> (SyncUtil::*)(qint64, bool);
    const Puller pullers[] = {&SyncUtil::_pullTrash,  &SyncUtil::_pullGroup,   &SyncUtil::_pullBook,
                              &SyncUtil::_pullVolume, &SyncUtil::_pullChapter, &SyncUtil::_pullStatistic};
    for (const Puller puller : pullers) {
        auto step = (this->*puller)(afterUsn, isFull);
        const bool ok = co_await std::move(step);
        if (!self || !ok)
            co_return false;
    }
    if (!markUsn) {
        const ResponseEntity state = co_await Http::_getInstance().request(API::getSyncState);
        if (!self)
            co_return false;
        markUsn = serverUsnOf(state);
        if (!markUsn) {
            postError(state.message);
            co_return false;
        }
    }
    const TBSync mark = table<TBSync>();
    co_await mark.updateSyncUsn(*markUsn);
    co_return true;
}

// The push half of a sync run: every dirty row goes up category by category (covers first, chapters
// in compressed chunks), and the server's sequence numbers are written back in one transaction per
// request.
#include "services/sync/sync_util.h"

#include "account/account.h"
#include "base/gzip_util.h"
#include "base/list_util.h"
#include "base/log_util.h"
#include "data/http/api.h"
#include "data/http/http.h"
#include "data/local/tb_book.h"
#include "data/local/tb_chapter.h"
#include "data/local/tb_group.h"
#include "data/local/tb_statistic.h"
#include "data/local/tb_sync.h"
#include "data/local/tb_volume.h"
#include "entity/book_entity.h"
#include "entity/chapter_entity.h"
#include "entity/chapter_json_text.h"
#include "entity/group_entity.h"
#include "entity/json_field.h"
#include "entity/statistic_entity.h"
#include "entity/volume_entity.h"
#include "event/event_bus.h"
#include "event/events.h"
#include "services/upload/qny_util.h"

#include <QFile>
#include <QPointer>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentMap>

#include <algorithm>
#include <deque>
#include <memory>
#include <stdexcept>
#include <vector>

using json = nlohmann::ordered_json;

namespace {

// How one category is stored: its table, whether it keeps tombstones, and how a pushed tombstone
// is removed.
template <typename Record>
struct PushTable;

template <>
struct PushTable<GroupEntity> {
    static constexpr const char* table = "book_group";
    static constexpr bool tombstones = true;
    static void remove(SqlExecutor& ex, const QString& id) { TBGroup().deleteGroupFromDB(ex, id); }
};

template <>
struct PushTable<BookEntity> {
    static constexpr const char* table = "book";
    static constexpr bool tombstones = true;
    static void remove(SqlExecutor& ex, const QString& id) { TBBook().deleteBookFromDB(ex, id); }
};

template <>
struct PushTable<VolumeEntity> {
    static constexpr const char* table = "book_volume";
    static constexpr bool tombstones = true;
    static void remove(SqlExecutor& ex, const QString& id) { TBVolume().deleteVolumeFromDB(ex, id); }
};

template <>
struct PushTable<ChapterEntity> {
    static constexpr const char* table = "book_chapter";
    static constexpr bool tombstones = true;
    static void remove(SqlExecutor& ex, const QString& id) { TBChapter().deleteChapterFromDB(ex, id); }
};

template <>
struct PushTable<StatisticEntity> {
    static constexpr const char* table = "book_statistic";
    static constexpr bool tombstones = false;
    static void remove(SqlExecutor&, const QString&) {}
};

template <typename Record>
qint64 expungedOf(const Record& r) {
    if constexpr (PushTable<Record>::tombstones)
        return r.expunged;
    else
        return 0;
}

struct PushSpec {
    const API* api = nullptr;
    QString name; // the category's word in the log texts
    SyncDataCategory category = SyncDataCategory::group;
};

qint64 currentUserId() {
    const auto& user = Account::_getInstance().user;
    return user && user->id ? *user->id : 0;
}

// Writes one answer back, on the worker inside the request's transaction. Each row takes its
// number from the answer (an id without an integer fails the whole transaction). A row still
// stored as it was pushed becomes clean (a tombstone is removed); a row changed while the request
// ran keeps its columns and stays dirty, taking only the number, so the change goes up next time.
// The sync mark moves to the highest number only when the numbers follow it without a gap:
// otherwise another device pushed in between, and the next pull must still fetch its rows.
//
// Every local change moves a row's updatedAt, and the tables hold no user id: a row whose
// updatedAt and tombstone flag are still the pushed ones equals the pushed copy but for the number
// and the dirty flag, so those two are all that is written (a chapter's text is never rewritten).
template <typename Record>
void writeBack(SqlExecutor& ex, std::vector<Record>& rows, const json& answer) {
    using Table = PushTable<Record>;
    const QString table = QLatin1String(Table::table);
    const QString readExpunged = QStringLiteral("SELECT expunged FROM %1 WHERE id = ?").arg(table);
    const QString setUsn = QStringLiteral("UPDATE %1 SET usn = ? WHERE id = ?").arg(table);
    // A live row is settled by one statement, its columns compared where they are stored (a NULL
    // counts as 0): clean when still as pushed, else only the number. A missing row changes
    // nothing.
    const QString settleLive =
        QStringLiteral("UPDATE %1 SET usn = ?, dirty = CASE WHEN IFNULL(updatedAt, 0) = ?%2 THEN 0 ELSE "
                       "dirty END WHERE id = ?")
            .arg(table,
                 Table::tombstones ? QStringLiteral(" AND (expunged = 0 OR expunged IS NULL)") : QString());

    std::vector<qint64> numbers;
    numbers.reserve(rows.size());
    for (Record& r : rows) {
        const QString id = r.id;
        const auto it = answer.find(id.toStdString());
        if (it == answer.end() || !it->is_number_integer())
            throw std::runtime_error("no sequence number for " + id.toStdString());
        r.usn = it->template get<qint64>();
        numbers.push_back(r.usn);

        if (expungedOf(r) != 1) {
            TBBase::rawUpdate(ex, settleLive, {r.usn, r.updatedAt, id});
            continue;
        }
        // A pushed tombstone still stored as one is removed; a row brought back meanwhile keeps
        // its columns and takes the number.
        const TBBase::Rows stored = TBBase::rawQuery(ex, readExpunged, {id});
        if (stored.empty())
            continue; // removed here meanwhile: nothing left to mark
        if (TBBase::intValue(stored.front(), "expunged") == 1)
            Table::remove(ex, id);
        else
            TBBase::rawUpdate(ex, setUsn, {r.usn, id});
    }

    std::sort(numbers.begin(), numbers.end());
    numbers.erase(std::unique(numbers.begin(), numbers.end()), numbers.end());
    const TBSync sync;
    qint64 expected = sync.findLastSyncUsn(ex) + 1;
    bool followsMark = !numbers.empty();
    for (const qint64 n : numbers) {
        if (n != expected) {
            followsMark = false;
            break;
        }
        ++expected;
    }
    if (followsMark)
        sync.updateSyncUsn(ex, numbers.back());
}

// A request's answer ({id: number}) when the server took the rows; nothing after a failure, which
// is logged and posted.
std::shared_ptr<const json> answerOf(SyncUtil* engine, const PushSpec& spec, const ResponseEntity& reply) {
    if (reply.status != 200 || !reply.data || !reply.data->is_object()) {
        LogUtil::e(QStringLiteral("上传") + spec.name + QStringLiteral("失败:") + reply.message);
        engine->postError(reply.message);
        return nullptr;
    }
    return std::make_shared<const json>(*reply.data);
}

// Starts writing an answer back, in one transaction on the worker.
template <typename Record>
QCoro::Task<bool> startWriteBack(SyncUtil* engine, std::shared_ptr<std::vector<Record>> rows,
                                 std::shared_ptr<const json> answer) {
    TBBase::TransactionAction action = [rows, answer](SqlExecutor& ex) { writeBack(ex, *rows, *answer); };
    return engine->transaction(std::move(action));
}

// A finished write-back: false (logged and posted) when it failed, else the rows' progress is
// posted.
template <typename Record>
bool settleWriteBack(SyncUtil* engine, const PushSpec& spec, bool written, const std::vector<Record>& rows,
                     const QString& message) {
    if (!written) {
        LogUtil::e(QStringLiteral("上传") + spec.name + QStringLiteral("数据成功，更新本地数据事务操作失败"));
        engine->postError(SyncUtil::transactionFailed);
        return false;
    }
    QStringList ids;
    ids.reserve(qsizetype(rows.size()));
    for (const Record& r : rows)
        ids.append(r.id);
    SyncUtil::postSyncing(spec.category, std::move(ids), message);
    return true;
}

// One request and its write-back: the rows go up as one JSON array.
template <typename Record>
QCoro::Task<bool> pushRows(SyncUtil* engine, PushSpec spec, std::shared_ptr<std::vector<Record>> rows) {
    QPointer<SyncUtil> self(engine);
    json list = json::array();
    for (const Record& r : *rows)
        list.push_back(r.toJson().json);
    HttpRequestArgs args;
    args.data = std::move(list);
    const ResponseEntity reply = co_await Http::_getInstance().request(*spec.api, std::move(args));
    if (!self)
        co_return false;
    const std::shared_ptr<const json> answer = answerOf(engine, spec, reply);
    if (!answer)
        co_return false;
    auto writing = startWriteBack(engine, rows, answer);
    const bool written = co_await std::move(writing);
    if (!self)
        co_return false;
    co_return settleWriteBack(engine, spec, written, *rows, reply.message);
}

// A whole category in one request.
template <typename Record>
QCoro::Task<bool> pushCategory(SyncUtil* engine, PushSpec spec, std::vector<Record> dirty) {
    if (dirty.empty())
        co_return true;
    LogUtil::d(QStringLiteral("需要上传%1条%2数据").arg(dirty.size()).arg(spec.name));
    const qint64 userId = currentUserId();
    for (Record& r : dirty)
        r.userId = userId;
    auto rows = std::make_shared<std::vector<Record>>(std::move(dirty));
    auto task = pushRows(engine, std::move(spec), std::move(rows));
    co_return co_await std::move(task);
}

template <typename Record>
std::vector<Record> copies(const QList<std::shared_ptr<Record>>& list) {
    std::vector<Record> out;
    out.reserve(std::size_t(list.size()));
    for (const auto& r : list)
        out.push_back(*r);
    return out;
}

// The dirty rows of one table, as the running sync read them, pushed as one category.
template <typename Row>
QCoro::Task<bool> pushDirty(QPointer<SyncUtil> engine, QCoro::Task<QList<std::shared_ptr<Row>>> query,
                            PushSpec spec) {
    const auto dirty = co_await std::move(query);
    if (!engine)
        co_return false;
    auto task = pushCategory(engine.data(), std::move(spec), copies(dirty));
    co_return co_await std::move(task);
}

// One chapter request: the rows for the write-back (without their text) and the body to send,
// the JSON array as compact text.
struct ChapterChunk {
    std::shared_ptr<std::vector<ChapterEntity>> rows;
    std::shared_ptr<QByteArray> body;
};

// The chapters going up and their JSON texts, written on the pool's threads.
struct ChapterTexts {
    QList<ChapterEntity> rows;
    std::vector<std::string> texts;
    QList<qsizetype> order;
};

// On a worker, once every text is written: each row's text is measured for the cut and copied into
// its chunk's body.
std::vector<ChapterChunk> cutChapters(ChapterTexts& written) {
    QList<ChapterEntity>& chapters = written.rows;
    std::vector<std::string>& texts = written.texts;
    const QList<qsizetype>& order = written.order;
    const auto textOf = [&texts](qsizetype at) -> const std::string& { return texts[std::size_t(at)]; };
    const QList<QList<qsizetype>> cut = ListUtil::splitBySize(order, textOf);
    std::vector<ChapterChunk> chunks;
    chunks.reserve(std::size_t(cut.size()));
    for (const QList<qsizetype>& part : cut) {
        ChapterChunk chunk{std::make_shared<std::vector<ChapterEntity>>(), std::make_shared<QByteArray>()};
        chunk.rows->reserve(std::size_t(part.size()));
        qsizetype bytes = 2 + part.size();
        for (const qsizetype at : part)
            bytes += qsizetype(texts[std::size_t(at)].size());
        QByteArray& body = *chunk.body;
        body.reserve(bytes);
        body += '[';
        for (const qsizetype at : part) {
            if (body.size() > 1)
                body += ',';
            std::string& text = texts[std::size_t(at)];
            body.append(text.data(), qsizetype(text.size()));
            std::string().swap(text);
            chunk.rows->push_back(std::move(chapters[at]));
        }
        body += ']';
        chunks.push_back(std::move(chunk));
    }
    return chunks;
}

} // namespace

QCoro::Task<bool> SyncUtil::_pushGroup() {
    GroupListFilter filter;
    filter.isDirty = true;
    auto task = pushDirty(QPointer<SyncUtil>(this), table<TBGroup>().findGroupList(filter),
                          PushSpec{&API::pushGroup, QStringLiteral("分组"), SyncDataCategory::group});
    co_return co_await std::move(task);
}

QCoro::Task<bool> SyncUtil::_uploadBookCover() {
    QPointer<SyncUtil> self(this);
    BookListFilter filter;
    filter.isDirty = true;
    auto query = table<TBBook>().findBookList(filter);
    const auto dirty = co_await std::move(query);
    if (!self)
        co_return false;
    for (const BookPtr& book : dirty) {
        // Only a cover file this program wrote is uploaded; a stored key names no local file.
        const std::optional<QString> file = QnyUtil::localCoverFile(book->cover);
        if (!file)
            continue;
        const ResponseEntity token = co_await Http::_getInstance().request(API::getQnyToken);
        if (!self)
            co_return false;
        if (token.status != 200) {
            LogUtil::e(QStringLiteral("获取上传凭证失败:") + token.message);
            postError(token.message);
            co_return false;
        }
        const auto text = [&token](const char* name) {
            return token.data ? jsonTextField(*token.data, name).value_or(QString()) : QString();
        };
        const QString uploadToken = text("token");
        std::optional<QnyUploadResult> uploaded;
        if (!uploadToken.isEmpty()) {
            auto upload = QnyUtil::upload(*file, text("key"), uploadToken);
            uploaded = co_await std::move(upload);
            if (!self)
                co_return false;
        }
        if (!uploaded || !uploaded->key) {
            LogUtil::e(QStringLiteral("上传封面失败:") +
                       (uploaded ? uploaded->error : QStringLiteral("no upload token")));
            postError(QStringLiteral("QNY服务异常"));
            co_return false;
        }
        // The cover changes as an ordinary local edit of the book as it is stored now, so that the
        // book goes up with the key and nothing edited meanwhile is undone.
        auto key = std::make_shared<QString>(*uploaded->key);
        const QString id = book->id;
        TBBase::TransactionAction action = [id, key](SqlExecutor& ex) {
            const TBBook table;
            if (BookPtr stored = table.findBook(ex, id, false)) {
                stored->cover = *key;
                table.updateBook(ex, *stored);
            }
        };
        auto saving = transaction(std::move(action));
        const bool saved = co_await std::move(saving);
        if (!self)
            co_return false;
        if (!saved) {
            LogUtil::e(QStringLiteral("保存封面失败:") + id);
            postError(transactionFailed);
            co_return false;
        }
        QFile::remove(*file);
    }
    co_return true;
}

QCoro::Task<bool> SyncUtil::_pushBook() {
    QPointer<SyncUtil> self(this);
    auto upload = _uploadBookCover();
    const bool covers = co_await std::move(upload);
    if (!self || !covers)
        co_return false;
    BookListFilter filter;
    filter.isDirty = true;
    auto task = pushDirty(self, table<TBBook>().findBookList(filter),
                          PushSpec{&API::pushBook, QStringLiteral("书籍"), SyncDataCategory::book});
    co_return co_await std::move(task);
}

QCoro::Task<bool> SyncUtil::_pushVolume() {
    VolumeListFilter filter;
    filter.isDirty = true;
    auto task = pushDirty(QPointer<SyncUtil>(this), table<TBVolume>().findVolumeList(filter),
                          PushSpec{&API::pushVolume, QStringLiteral("分卷"), SyncDataCategory::volume});
    co_return co_await std::move(task);
}

QCoro::Task<bool> SyncUtil::_pushStatistic() {
    QPointer<SyncUtil> self(this);
    const QList<StatisticEntity> dirty = co_await table<TBStatistic>().findStatisticList(true);
    if (!self)
        co_return false;
    auto task = pushCategory(this, {&API::pushStatistic, QStringLiteral("统计"), SyncDataCategory::statistic},
                             std::vector<StatisticEntity>(dirty.begin(), dirty.end()));
    co_return co_await std::move(task);
}

QCoro::Task<bool> SyncUtil::_pushChapter(bool isExpunged) {
    QPointer<SyncUtil> self(this);
    ChapterListFilter filter;
    filter.isConflict = false;
    filter.isDirty = true;
    filter.isExpunged = isExpunged;
    filter.containsContent = !isExpunged;
    const auto dirty = co_await table<TBChapter>().findChapterList(filter);
    if (!self)
        co_return false;
    if (dirty.isEmpty())
        co_return true;
    LogUtil::d(QStringLiteral("需要上传%1条章节数据").arg(dirty.size()));

    QList<ChapterEntity> chapters;
    chapters.reserve(dirty.size());
    const qint64 userId = currentUserId();
    for (const ChapterPtr& c : dirty) {
        chapters.append(*c);
        ChapterEntity& copy = chapters.back();
        copy.userId = userId;
        if (copy.expunged == 1) {
            copy.content.clear();
            copy.wordCount = 0;
        }
    }
    auto written = std::make_shared<ChapterTexts>();
    written->texts.resize(std::size_t(chapters.size()));
    written->order.reserve(chapters.size());
    for (qsizetype at = 0; at < chapters.size(); ++at)
        written->order.append(at);
    written->rows = std::move(chapters);
    // The texts are written on the pool and awaited here, not on one of the pool's threads: with a
    // single thread (a one-processor machine) that thread would wait for work queued behind itself.
    ChapterEntity* const rows = written->rows.data();
    const auto writeText = [written, rows](qsizetype at) {
        ChapterEntity& c = rows[at];
        written->texts[std::size_t(at)] = ChapterJsonText::write(c).text;
        c.content.clear();
    };
    // Not co_await QtConcurrent::map(..., [captures] {...}): see the note in base/async.h.
    QFuture<void> writing = QtConcurrent::map(written->order, writeText);
    co_await writing;
    const auto cut = [written] { return cutChapters(*written); };
    auto work = QtConcurrent::run(cut);
    std::vector<ChapterChunk> chunks = co_await work;
    if (!self)
        co_return false;

    const PushSpec spec{isExpunged ? &API::pushReduceChapter : &API::pushUpdateChapter,
                        QStringLiteral("章节"), SyncDataCategory::chapter};
    // Compressing is the slow part: the chunks ahead of the one going up are compressed on the
    // pool, as many at a time as it runs, while the requests go one after the other in order.
    // Bounded, so that a large book never holds all its compressed bodies at once.
    const std::size_t ahead = std::size_t(std::max(2, QThreadPool::globalInstance()->maxThreadCount()));
    std::deque<QFuture<QByteArray>> encoding;
    std::size_t started = 0;
    const auto encodeAhead = [&] {
        for (; started < chunks.size() && encoding.size() < ahead; ++started) {
            const API* api = spec.api;
            std::shared_ptr<QByteArray> body = std::move(chunks[started].body);
            // As Http::encodeBody puts a body on the wire, from the text already written.
            encoding.push_back(QtConcurrent::run([api, body] {
                return api->contentEncoding == QLatin1String("gzip") ? GZipUtil::gzipEncode(*body) : *body;
            }));
        }
    };
    // Each chunk's answer is written back on the worker while the next chunk goes up; that
    // write-back is settled (and its progress posted) before the next answer is written back, and
    // before any return.
    struct Pending {
        QCoro::Task<bool> writing;
        std::shared_ptr<std::vector<ChapterEntity>> rows;
        QString message;
    };
    std::optional<Pending> pending;
    const auto settle = [&](bool written) {
        const bool ok = settleWriteBack(this, spec, written, *pending->rows, pending->message);
        pending.reset();
        return ok;
    };
    for (std::size_t i = 0; i < chunks.size(); ++i) {
        encodeAhead();
        LogUtil::d(QStringLiteral("上传章节数量: %1").arg(chunks[i].rows->size()));
        QFuture<QByteArray> next = encoding.front();
        encoding.pop_front();
        std::optional<QByteArray> encoded(co_await next);
        ResponseEntity reply;
        if (self) {
            HttpRequestArgs args;
            args.encodedData = std::move(encoded);
            reply = co_await Http::_getInstance().request(*spec.api, std::move(args));
        }
        if (pending) {
            const bool written = co_await std::move(pending->writing);
            if (!self || !settle(written))
                co_return false;
        }
        if (!self)
            co_return false;
        const std::shared_ptr<const json> answer = answerOf(this, spec, reply);
        if (!answer)
            co_return false;
        std::shared_ptr<std::vector<ChapterEntity>> rows = std::move(chunks[i].rows);
        pending.emplace(Pending{startWriteBack(this, rows, answer), rows, reply.message});
    }
    if (pending) {
        const bool written = co_await std::move(pending->writing);
        if (!self || !settle(written))
            co_return false;
    }
    co_return true;
}

QCoro::Task<bool> SyncUtil::_doPush() {
    QPointer<SyncUtil> self(this);
    if (pushStep_) {
        auto step = pushStep_;
        co_return co_await step(*this);
    }
    const bool groups = co_await _pushGroup();
    if (!self || !groups)
        co_return false;
    const bool books = co_await _pushBook();
    if (!self || !books)
        co_return false;
    const bool volumes = co_await _pushVolume();
    if (!self || !volumes)
        co_return false;
    const bool tombstones = co_await _pushChapter(true);
    if (!self || !tombstones)
        co_return false;
    const bool chapters = co_await _pushChapter(false);
    if (!self || !chapters)
        co_return false;
    co_return co_await _pushStatistic();
}

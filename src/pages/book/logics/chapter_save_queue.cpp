#include "pages/book/logics/chapter_save_queue.h"

#include "account/offline_merge.h"
#include "base/async.h"
#include "base/log_util.h"
#include "base/paint_follow_up.h"
#include "base/string_util.h"
#include "base/timing_util.h"
#include "data/local/tb_book.h"
#include "data/local/tb_chapter.h"
#include "data/local/tb_chapter_history.h"
#include "data/local/tb_transaction.h"
#include "logic/controller_registry.h"
#include "pages/book/logics/book_editor_logic.h"
#include "pages/book/logics/editor_intervals.h"
#include "pages/book/logics/editor_presenter.h"

#include <QPointer>
#include <QTimer>
#include <qcoro/qcorotimer.h>

#include <algorithm>

namespace {
// The database's reason for a failed write, in words for the author.
QString chapterSaveFailureNotice(const QString& dbError) {
    const QString e = dbError.toLower();
    QString reason;
    if (e.contains(QLatin1String("full")))
        reason = QStringLiteral("磁盘空间已满");
    else if (e.contains(QLatin1String("readonly")) || e.contains(QLatin1String("read-only")) ||
             e.contains(QLatin1String("read only")))
        reason = QStringLiteral("数据库文件只读");
    else if (e.contains(QLatin1String("locked")) || e.contains(QLatin1String("busy")))
        reason = QStringLiteral("数据库正被占用");
    else if (e.contains(QLatin1String("unable to open")) || e.contains(QLatin1String("i/o")))
        reason = QStringLiteral("无法读写数据库文件");
    else
        reason = dbError.isEmpty() ? QStringLiteral("未知错误") : dbError;
    return QStringLiteral("保存失败：%1。未保存的文字仍在编辑器中，正在自动重试").arg(reason);
}

// What a save transaction found and did; filled on the worker, read back on the UI thread.
struct ChapterSaveOutcome {
    bool missing = false;
    ChapterPtr newer; // the stored row a pull replaced meanwhile
    bool saved = false;
    qint64 dirty = 0;
    qint64 updatedAt = 0;
};

const QString chapterSaveThrottleName = QStringLiteral("saveChapter");
} // namespace

ChapterSaveQueue::ChapterSaveQueue(Pane pane, EditorPresenter* presenter, QObject* parent)
    : QObject(parent)
    , pane_(std::move(pane))
    , presenter_(presenter)
    , retryTimer_(new QTimer(this))
    // The save the throttle lets through with a key starts once that key is on the screen.
    , saveAfterPaint_(
          new PaintFollowUp([this] { fireAndForget(save(), QStringLiteral("save chapter")); }, this)) {
    retryTimer_->setSingleShot(true);
    connect(retryTimer_, &QTimer::timeout, this, &ChapterSaveQueue::retry);
}

ChapterSaveQueue::~ChapterSaveQueue() = default;

void ChapterSaveQueue::schedule() {
    QPointer<ChapterSaveQueue> self(this);
    TimingUtil::throttle({this, chapterSaveThrottleName}, [self] {
        if (self)
            self->saveAfterPaint_->request();
    });
}

void ChapterSaveQueue::flush() {
    TimingUtil::flush({this, chapterSaveThrottleName});
    saveAfterPaint_->runNow();
}

void ChapterSaveQueue::cancelPending() {
    TimingUtil::cancel({this, chapterSaveThrottleName});
    saveAfterPaint_->cancel();
}

bool ChapterSaveQueue::hasPending() const {
    return saveAfterPaint_->isPending() || TimingUtil::hasPending({this, chapterSaveThrottleName});
}

QCoro::Task<> ChapterSaveQueue::savePending() {
    if (!hasPending())
        co_return;
    cancelPending();
    auto run = save();
    co_await std::move(run);
}

QCoro::Task<> ChapterSaveQueue::save() {
    const ChapterPtr shown = pane_.chapter();
    if (!shown)
        co_return;
    LogUtil::d(QStringLiteral("保存章节内容"));
    QPointer<ChapterSaveQueue> self(this);
    ChapterEntity copy = *shown;
    // Saves of a pane reach the worker in the order they start, so the row holds what the pane
    // last stored or what one of its saves still on the way writes. The transaction is posted
    // before the first suspension (while a login's merge runs, as soon as it ends) and uses no
    // member: a save started by a closing pane is written even when the pane is gone by the time
    // it completes.
    const QList<std::pair<QString, QString>> expected = expectedTexts(copy.id);
    const quint64 serial = ++saveSerial_;
    inFlight_.append(Pending{serial, copy.id, copy.title, copy.content});
    QPointer<BookEditorLogic> editor(findController<BookEditorLogic>());
    const QString bookId = editor ? QString(editor->book().id) : QString();
    const bool recordRecent = editor && editor->book().recentChapterId != copy.id;

    auto outcome = std::make_shared<ChapterSaveOutcome>();
    TBBase::TransactionAction action = [copy, expected, bookId, recordRecent,
                                        outcome](SqlExecutor& ex) mutable {
        TBChapter chapters;
        // A pull (or another writer) replaced the text this pane started from: never write over it.
        // The row is read out only then; the texts are compared in the database.
        const std::optional<bool> ours = chapters.holdsText(ex, copy.id, expected);
        if (!ours) {
            outcome->missing = true;
            return;
        }
        if (!*ours) {
            outcome->newer = chapters.findChapter(ex, copy.id);
            outcome->missing = !outcome->newer;
            return;
        }
        outcome->saved = chapters.updateChapterText(ex, copy);
        outcome->dirty = copy.dirty;
        outcome->updatedAt = copy.updatedAt;
        if (recordRecent)
            TBBook().updateBookRecentChapterId(ex, bookId, copy.id);
    };
    auto failure = std::make_shared<QString>();
    bool committed = false;
    try {
        if (OfflineMerge::isRunning()) {
            // Logged in a moment ago: the chapter's row reaches the account's file with the merge.
            auto merged = OfflineMerge::awaitEnd();
            co_await std::move(merged);
        }
        auto transaction = TBTransaction::run(std::move(action), failure);
        committed = co_await std::move(transaction);
    } catch (const std::exception& e) {
        // The database could not even be opened.
        *failure = QString::fromUtf8(e.what());
    }
    if (!self)
        co_return;
    inFlight_.removeIf([serial](const Pending& s) { return s.serial == serial; });
    if (committed && outcome->saved) {
        // The catalogue shows what is stored, also when the pane has moved on meanwhile.
        if (editor) {
            if (recordRecent)
                editor->setRecentChapterId(copy.id);
            ChapterEntity saved = copy;
            saved.dirty = outcome->dirty;
            saved.updatedAt = outcome->updatedAt;
            editor->updateExistsChapter(saved);
        }
    }
    const ChapterPtr now = pane_.chapter();
    // A closed pane's text is in the hands of the store that `stop` started.
    if (stopped_ || !now || now->id != copy.id)
        co_return;
    if (!committed) {
        // The author may have let that text go meanwhile (exported or discarded).
        if (hasUnsavedText())
            scheduleRetry(*failure);
        co_return;
    }
    if (outcome->newer) {
        try {
            auto keep = pane_.keepConflictingText(copy.id, outcome->newer);
            co_await std::move(keep);
        } catch (const std::exception& e) {
            LogUtil::e(QStringLiteral("保存冲突内容失败: ") + QString::fromUtf8(e.what()));
        }
        co_return;
    }
    // Saves come back in the order they started; should an older one come back late, the base
    // already holds newer texts.
    if (serial < baseSerial_)
        co_return;
    baseSerial_ = serial;
    // Stored, unchanged, or the chapter is gone: nothing of this text is left to store here.
    baseTitle_ = copy.title;
    baseContent_ = copy.content;
    if (outcome->saved) {
        now->dirty = outcome->dirty;
        now->updatedAt = outcome->updatedAt;
    }
    resetRetries();
    if (!hasUnsavedText() || !failure_.isEmpty())
        setFailure({});
}

bool ChapterSaveQueue::hasUnsavedText() const {
    const ChapterPtr shown = pane_.chapter();
    return shown && (differsFromBase(shown->title, shown->content) || isOlderSaveOnItsWay(*shown));
}

bool ChapterSaveQueue::differsFromBase(const QString& title, const QString& content) const {
    return title != baseTitle_ || content != baseContent_;
}

bool ChapterSaveQueue::isBase(const ChapterEntity& stored) const {
    return stored.title == baseTitle_ && stored.content == baseContent_;
}

bool ChapterSaveQueue::isOlderSaveOnItsWay(const ChapterEntity& shown) const {
    // Typed and erased again while the typed text was being written: what is stored now is the
    // shown text, but that save still lands on top of it.
    return std::any_of(inFlight_.cbegin(), inFlight_.cend(), [&shown](const Pending& s) {
        return s.chapterId == shown.id && (s.title != shown.title || s.content != shown.content);
    });
}

void ChapterSaveQueue::takeBase(const ChapterEntity& stored) {
    baseTitle_ = stored.title;
    baseContent_ = stored.content;
}

void ChapterSaveQueue::clearBase() {
    baseTitle_.clear();
    baseContent_.clear();
}

void ChapterSaveQueue::setFailure(const QString& notice) {
    if (failure_ == notice)
        return;
    failure_ = notice;
    Q_EMIT failureChanged();
}

void ChapterSaveQueue::scheduleRetry(const QString& dbError) {
    setFailure(chapterSaveFailureNotice(dbError));
    retryDelayMs_ = retryDelayMs_ == 0 ? EditorIntervals::saveRetryMs
                                       : std::min(retryDelayMs_ * 2, EditorIntervals::saveRetryMaxMs);
    retryTimer_->start(retryDelayMs_);
}

void ChapterSaveQueue::resetRetries() {
    retryDelayMs_ = 0;
    retryTimer_->stop();
}

void ChapterSaveQueue::retry() {
    if (!stopped_ && hasUnsavedText())
        fireAndForget(save(), QStringLiteral("retry chapter save"));
}

void ChapterSaveQueue::forgetFailure() {
    resetRetries();
    setFailure({});
}

void ChapterSaveQueue::stop() {
    stopped_ = true;
    cancelPending();
    retryTimer_->stop();
    // What the closing pane has not stored outlives it: pending typing, a save still on its way
    // that may fail, a failed one waiting for its retry.
    const ChapterPtr shown = pane_.chapter();
    if (!shown || !hasUnsavedText())
        return;
    fireAndForget(storeTextOfClosedPane(*shown, expectedTexts(shown->id)),
                  QStringLiteral("store the text of a closed pane"));
}

QList<std::pair<QString, QString>> ChapterSaveQueue::expectedTexts(const QString& chapterId) const {
    QList<std::pair<QString, QString>> expected;
    for (const Pending& s : std::as_const(inFlight_))
        if (s.chapterId == chapterId)
            expected.append({s.title, s.content});
    expected.append({baseTitle_, baseContent_});
    return expected;
}

QCoro::Task<> ChapterSaveQueue::storeTextOfClosedPane(ChapterEntity text,
                                                      QList<std::pair<QString, QString>> expected) {
    int pauseMs = EditorIntervals::saveRetryMs;
    for (;;) {
        if (OfflineMerge::isRunning()) {
            auto merged = OfflineMerge::awaitEnd();
            co_await std::move(merged);
        }
        // Posted behind the pane's saves still on their way: the text is already stored when the
        // last of them wrote it. A text stored meanwhile by another writer is never written over:
        // the pane's goes into the chapter's history instead.
        TBBase::TransactionAction action = [text, expected](SqlExecutor& ex) mutable {
            const TBChapter chapters;
            const std::optional<bool> stored =
                chapters.holdsText(ex, text.id, {{QString(text.title), text.content}});
            if (!stored || *stored)
                return; // gone, or stored
            if (chapters.holdsText(ex, text.id, expected).value_or(false)) {
                chapters.updateChapterText(ex, text);
                return;
            }
            HistoryEntity kept;
            kept.chapterId = QString(text.id);
            kept.title = QString(text.title);
            kept.content = text.content;
            kept.wordCount = StringUtil::getTextContentCount(text.content);
            TBChapterHistory().createHistory(ex, kept);
        };
        auto failure = std::make_shared<QString>();
        bool committed = false;
        try {
            auto transaction = TBTransaction::run(std::move(action), failure);
            committed = co_await std::move(transaction);
        } catch (const std::exception& e) {
            *failure = QString::fromUtf8(e.what());
        }
        if (committed)
            co_return;
        // Retried with a growing pause for as long as the studio runs, as the pane would have.
        LogUtil::w(QStringLiteral("关闭的编辑区未能保存章节内容，稍后重试: ") + *failure);
        auto pause = QCoro::sleepFor(std::chrono::milliseconds(pauseMs));
        co_await std::move(pause);
        pauseMs = std::min(pauseMs * 2, EditorIntervals::saveRetryMaxMs);
    }
}

QCoro::Task<bool> ChapterSaveQueue::storeBeforeLeaving() {
    QPointer<ChapterSaveQueue> self(this);
    while (hasUnsavedText()) {
        cancelPending();
        auto run = save();
        co_await std::move(run);
        if (!self)
            co_return false;
        if (!hasUnsavedText())
            break;
        if (failure_.isEmpty())
            continue; // typed while the save ran: store that too
        const ChapterPtr shown = pane_.chapter();
        UnsavedPrompt prompt;
        prompt.reason = failure_;
        prompt.title = shown->title;
        prompt.content = shown->content;
        auto ask = EditorPrompts::askUnsaved(presenter_, std::move(prompt));
        const UnsavedChoice choice = co_await std::move(ask);
        if (!self || choice == UnsavedChoice::keepEditing)
            co_return false;
        LogUtil::w(choice == UnsavedChoice::exported ? QStringLiteral("未保存的章节内容已导出到文件")
                                                     : QStringLiteral("作者放弃了未保存的章节内容"));
        // The author chose: the pane no longer holds that text as unsaved.
        if (const ChapterPtr now = pane_.chapter())
            takeBase(*now);
        forgetFailure();
        break;
    }
    // A trailing save still in the throttle could only write the same texts again, or, once the
    // pane shows another chapter, that one's unchanged copy.
    cancelPending();
    co_return true;
}

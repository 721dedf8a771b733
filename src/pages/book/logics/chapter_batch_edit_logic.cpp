/*
 * Runs the batch actions on a private copy of the book, whose chapters carry the selection as a
 * flag. The selection queries and the actions walk that copy through one visitor, so they agree on
 * the order. Each storing action first asks canStartAction, keeps busy_ held while it runs, works
 * from locals taken before its first suspension, and ends in reload, which swaps in a fresh copy.
 * Members are touched after a suspension only once the QPointer shows that the object still lives.
 */
#include "pages/book/logics/chapter_batch_edit_logic.h"

#include "appearance/hud_util.h"
#include "base/log_util.h"
#include "base/scope_guard.h"
#include "data/local/tb_base.h"
#include "data/local/tb_book.h"
#include "data/local/tb_chapter.h"
#include "event/event_bus.h"
#include "event/events.h"
#include "pages/book/logics/catalogue_sort_logic.h"
#include "pages/book/logics/catalogue_store.h"

#include <QPointer>
#include <QSet>

#include <memory>
#include <utility>

namespace {
// The visiting order of every action: volumes in order with their chapters, then the chapters
// outside volumes; each with the volume that holds it ("" outside volumes).
template <typename Visit>
void visitChapters(const BookPtr& book, Visit&& visit) {
    // No book visits nothing, so callers need a check of their own only where an empty walk would
    // give the wrong answer.
    if (!book)
        return;
    for (const VolumePtr& volume : std::as_const(book->volumeList))
        for (const ChapterPtr& chapter : std::as_const(volume->chapterList))
            visit(chapter, volume->id);
    for (const ChapterPtr& chapter : std::as_const(book->chapterList))
        visit(chapter, QString());
}
} // namespace

ChapterBatchEditLogic::ChapterBatchEditLogic(QString bookId, QObject* parent)
    : BaseLogic(parent)
    , bookId_(std::move(bookId)) {}

bool ChapterBatchEditLogic::isSomethingSelected() const {
    bool any = false;
    visitChapters(book_,
                  [&any](const ChapterPtr& chapter, const QString&) { any = any || chapter->isSelected; });
    return any;
}

// The null check matters: `all` starts true, so a walk over nothing would report everything
// selected. A book without chapters does answer true.
bool ChapterBatchEditLogic::isAllSelected() const {
    if (!book_)
        return false;
    bool all = true;
    visitChapters(book_,
                  [&all](const ChapterPtr& chapter, const QString&) { all = all && chapter->isSelected; });
    return all;
}

// Hands out the copy's own chapter pointers, not clones: they stay valid when a reload replaces
// the book, and writing through them changes the copy.
QList<ChapterPtr> ChapterBatchEditLogic::selectedChapters() const {
    QList<ChapterPtr> out;
    visitChapters(book_, [&out](const ChapterPtr& chapter, const QString&) {
        if (chapter->isSelected)
            out << chapter;
    });
    return out;
}

void ChapterBatchEditLogic::selectAll() {
    if (!book_)
        return;
    // Decided before the walk changes a flag. With 3 of 5 selected this is true and all 5 become
    // selected; with 5 of 5 it is false and all are cleared.
    const bool select = !isAllSelected();
    visitChapters(book_,
                  [select](const ChapterPtr& chapter, const QString&) { chapter->isSelected = select; });
    Q_EMIT changed({});
}

void ChapterBatchEditLogic::toggleVolumeSelection(const VolumePtr& volume) {
    if (!volume)
        return;
    // A full first pass, because the new value depends on all the flags as they were: 2 of 3
    // selected gives 3, 3 of 3 gives none. An empty volume changes nothing.
    bool anyUnselected = false;
    for (const ChapterPtr& chapter : std::as_const(volume->chapterList))
        anyUnselected = anyUnselected || !chapter->isSelected;
    for (const ChapterPtr& chapter : std::as_const(volume->chapterList))
        chapter->isSelected = anyUnselected;
    Q_EMIT changed({});
}

void ChapterBatchEditLogic::toggleChapter(const ChapterPtr& chapter) {
    if (!chapter)
        return;
    chapter->isSelected = !chapter->isSelected;
    Q_EMIT changed({});
}

// The flag lives only on the copy; reload carries it over to the next one by volume id.
void ChapterBatchEditLogic::toggleExpand(const VolumePtr& volume) {
    if (!volume)
        return;
    volume->isExpanded = !volume->isExpanded;
    Q_EMIT changed({});
}

QCoro::Task<> ChapterBatchEditLogic::reload() {
    QPointer<ChapterBatchEditLogic> self(this);
    BookFindOptions options;
    options.isDeleted = false;
    options.isExpunged = false;
    auto read = TBBook().findBook(bookId_, true, options);
    BookPtr fresh = co_await std::move(read);
    if (!self)
        co_return;
    // Without an earlier copy the volumes keep the state they were read with. Afterwards a volume
    // is open only if its id was open before, so one added since the last read comes in closed.
    if (fresh && book_) {
        QSet<QString> open;
        for (const VolumePtr& volume : std::as_const(book_->volumeList))
            if (volume->isExpanded)
                open.insert(volume->id);
        for (const VolumePtr& volume : std::as_const(fresh->volumeList))
            volume->isExpanded = open.contains(volume->id);
    }
    // A book that was not found leaves the copy null, and both signals still go out.
    book_ = std::move(fresh);
    Q_EMIT changed({});
    Q_EMIT reloaded();
}

QCoro::Task<> ChapterBatchEditLogic::moveSelectedTo(QString volumeId) {
    if (!canStartAction())
        co_return;
    QPointer<ChapterBatchEditLogic> self(this);
    // Held until the coroutine ends, the closing reload included, so no second action starts on
    // the selection being replaced.
    const auto busy = busyScope(this, &ChapterBatchEditLogic::busy_);
    QStringList ids;
    for (const ChapterPtr& chapter : selectedChapters())
        ids << chapter->id;
    const QString bookId = bookId_;
    // Each row is read inside the transaction, so a title or text saved by a pane meanwhile is
    // kept; only the volume and the order change.
    auto moved = std::make_shared<QStringList>();
    auto task = TBBase::runTransaction([ids, bookId, volumeId, moved](SqlExecutor& ex) {
        const TBChapter chapters;
        for (const QString& id : ids) {
            ChapterPtr stored = chapters.findChapter(ex, id, false);
            // Rows that are gone or already in the target are skipped; giving the latter a new
            // sort would push them to the end.
            if (!stored || stored->volumeId == volumeId)
                continue;
            stored->volumeId = volumeId;
            // Asked again for each chapter, after the previous one was written: with a highest
            // sort of 7 in the target, two moved chapters get 8 and 9, in visiting order.
            stored->sort = chapters.getChapterMaxSort(ex, bookId, volumeId, false) + 1;
            chapters.updateChapter(ex, *stored);
            *moved << id;
        }
    });
    const bool ok = co_await std::move(task);
    // The list is filled on the way through the transaction, so after a failure it may name
    // chapters whose move was rolled back; it is used only on success.
    if (ok)
        SortOrderStore::reloadPanesShowing(*moved);
    else
        HUDUtil::showToast(moveFailedToast);
    if (!self)
        co_return;
    auto read = reload();
    co_await std::move(read);
}

QCoro::Task<> ChapterBatchEditLogic::mergeSelected(QString title) {
    if (!canStartAction())
        co_return;
    QPointer<ChapterBatchEditLogic> self(this);
    const auto busy = busyScope(this, &ChapterBatchEditLogic::busy_);
    const QString bookId = bookId_;
    // Pairs each chapter with the volume it was visited under, taken before the first suspension,
    // so the loop below needs no member and the merge completes even when the mode closes.
    QList<std::pair<ChapterPtr, QString>> visits;
    visitChapters(book_, [&visits](const ChapterPtr& chapter, const QString& volumeId) {
        if (chapter->isSelected)
            visits << std::pair{chapter, volumeId};
    });

    ChapterPtr merged;
    try {
        QString text;
        QString targetVolume;
        for (const auto& [chapter, volumeId] : std::as_const(visits)) {
            auto read = TBChapter().findChapter(chapter->id);
            const ChapterPtr stored = co_await std::move(read);
            // A row that is no longer found leaves the copy's own title and content in the merge.
            if (stored) {
                chapter->title = stored->title;
                chapter->content = stored->content;
            }
            // Chapters "A" with text "x" and "B" with text "y" become "A\nx\nB\ny\n".
            text += chapter->title + QLatin1Char('\n') + chapter->content + QLatin1Char('\n');
            // Later volumes overwrite earlier ones and loose chapters leave the choice alone:
            // chapters from the first and third volume plus a loose one put the result in the
            // third.
            if (!volumeId.isEmpty())
                targetVolume = volumeId;
        }
        auto create = CatalogueStore::createChapter(bookId, targetVolume, title, text);
        merged = co_await std::move(create);
    } catch (const std::exception& e) {
        LogUtil::e(QStringLiteral("合并章节失败: ") + QString::fromUtf8(e.what()));
    }
    // Reached with null both when the create stored nothing and when a read or the create threw.
    if (!merged)
        HUDUtil::showToast(mergeFailedToast);
    if (!self)
        co_return;
    auto read = reload();
    co_await std::move(read);
}

QCoro::Task<> ChapterBatchEditLogic::deleteSelected() {
    if (!canStartAction())
        co_return;
    QPointer<ChapterBatchEditLogic> self(this);
    const auto busy = busyScope(this, &ChapterBatchEditLogic::busy_);
    const QString bookId = bookId_;
    // A list of its own, so the loop goes on without the object.
    const QList<ChapterPtr> selected = selectedChapters();
    bool failed = false;
    for (const ChapterPtr& chapter : selected) {
        const QString id = chapter->id;
        // The book's own row decides whether this was the chapter last opened: a pane may have
        // opened another one since the mode read the book.
        auto task = TBBase::runTransaction([bookId, id](SqlExecutor& ex) {
            const TBBook books;
            if (const BookPtr stored = books.findBook(ex, bookId, false);
                stored && stored->recentChapterId == id)
                books.updateBookRecentChapterId(ex, bookId, QString());
            TBChapter().softDeleteChapter(ex, id);
        });
        const bool ok = co_await std::move(task);
        // Fired only after the commit, so panes never hear of a deletion that was rolled back.
        if (ok)
            EventBus::instance().fire(EditorDeleteChapterEvent{id});
        failed = failed || !ok;
    }
    if (failed)
        HUDUtil::showToast(deleteFailedToast);
    if (!self)
        co_return;
    auto read = reload();
    co_await std::move(read);
}

// Stores nothing, so it neither takes busy_ nor reloads: the selection survives an export. The
// stored title and text are written into the copy's chapters, and a row that is gone keeps what
// the copy had.
QCoro::Task<QList<ChapterPtr>> ChapterBatchEditLogic::readSelectedForExport() {
    QPointer<ChapterBatchEditLogic> self(this);
    const QList<ChapterPtr> list = selectedChapters();
    for (const ChapterPtr& chapter : list) {
        auto read = TBChapter().findChapter(chapter->id);
        const ChapterPtr stored = co_await std::move(read);
        if (!self)
            co_return QList<ChapterPtr>{};
        if (stored) {
            chapter->title = stored->title;
            chapter->content = stored->content;
        }
    }
    // A title read again may differ from the one shown.
    Q_EMIT changed({});
    co_return list;
}

/*
 * Keeps a book's volumes and chapters, or its outline entries, in the order that dragging gives
 * them, and writes that order to the database. load() fills a model, reorder() shifts the dragged
 * row, and placements() turns list positions into sort numbers. SortOrderStore pulls those numbers
 * through its source callback when a write begins, so it needs no knowledge of the models.
 * request() starts a loop that writes until no newer request waits, while write() compares and
 * updates the rows in one transaction and then refreshes the panes affected.
 */
#include "pages/book/logics/catalogue_sort_logic.h"

#include "base/async.h"
#include "base/log_util.h"
#include "data/local/tb_book.h"
#include "data/local/tb_chapter.h"
#include "data/local/tb_volume.h"
#include "logic/controller_registry.h"
#include "pages/book/logics/editor_body_tab_logic.h"
#include "pages/book/logics/editor_body_tab_manager_logic.h"

#include <QPointer>

#include <memory>

// ---- ChapterSortModel ----

void ChapterSortModel::load(const BookEntity& book) {
    // The items are pointers to the book's own records, so collapsing a volume here, and later
    // moving chapters in or out of it, is seen by everyone who holds the same records. Only the
    // order of the top-level list belongs to the model.
    items_.clear();
    for (const VolumePtr& volume : book.volumeList) {
        volume->isExpanded = false;
        items_.append(volume);
    }
    for (const ChapterPtr& chapter : book.chapterList)
        items_.append(chapter);
}

QStringList ChapterSortModel::rowKeys() const {
    QStringList keys;
    for (const BookItem& item : items_) {
        if (const auto* volume = std::get_if<VolumePtr>(&item)) {
            keys << keyOf(**volume);
            if ((*volume)->isExpanded)
                for (const ChapterPtr& chapter : (*volume)->chapterList)
                    keys << keyOf(*chapter);
        } else {
            keys << keyOf(*std::get<ChapterPtr>(item));
        }
    }
    return keys;
}

VolumePtr ChapterSortModel::volume(const QString& key) const {
    for (const BookItem& item : items_)
        if (const auto* volume = std::get_if<VolumePtr>(&item); volume && keyOf(**volume) == key)
            return *volume;
    return nullptr;
}

ChapterPtr ChapterSortModel::chapter(const QString& key) const {
    // Looks inside collapsed volumes too, so a chapter can be found by key while rowKeys() does
    // not list it.
    for (const BookItem& item : items_) {
        if (const auto* volume = std::get_if<VolumePtr>(&item)) {
            for (const ChapterPtr& chapter : (*volume)->chapterList)
                if (keyOf(*chapter) == key)
                    return chapter;
        } else if (const ChapterPtr& chapter = std::get<ChapterPtr>(item); keyOf(*chapter) == key) {
            return chapter;
        }
    }
    return nullptr;
}

std::optional<ChapterSortModel::Spot> ChapterSortModel::findChapter(const ChapterPtr& chapter) const {
    // Compares pointers, not ids, so the chapter must be one obtained from this model. A null
    // holder in the result means the index counts in items_, otherwise in that volume's
    // chapterList.
    for (qsizetype i = 0; i < items_.size(); ++i) {
        if (const auto* volume = std::get_if<VolumePtr>(&items_[i])) {
            const qsizetype at = (*volume)->chapterList.indexOf(chapter);
            if (at >= 0)
                return Spot{*volume, at};
        } else if (std::get<ChapterPtr>(items_[i]) == chapter) {
            return Spot{nullptr, i};
        }
    }
    return std::nullopt;
}

qsizetype ChapterSortModel::itemIndex(const VolumePtr& volume) const {
    for (qsizetype i = 0; i < items_.size(); ++i)
        if (const auto* v = std::get_if<VolumePtr>(&items_[i]); v && *v == volume)
            return i;
    return -1;
}

qsizetype ChapterSortModel::itemIndex(const ChapterPtr& chapter) const {
    for (qsizetype i = 0; i < items_.size(); ++i)
        if (const auto* c = std::get_if<ChapterPtr>(&items_[i]); c && *c == chapter)
            return i;
    return -1;
}

bool ChapterSortModel::reorder(const QString& dragged, const QString& target) {
    // Each key is resolved as a volume first and as a chapter only if that fails, so at most one
    // of the two pointers is set per row. The cases below depend on which pair results, and an
    // unknown key leaves both null and falls through to false.
    if (dragged == target)
        return false;
    const VolumePtr draggedVolume = volume(dragged);
    const VolumePtr targetVolume = volume(target);
    const ChapterPtr draggedChapter = draggedVolume ? nullptr : chapter(dragged);
    const ChapterPtr targetChapter = targetVolume ? nullptr : chapter(target);

    // A collapsed volume over another collapsed volume takes its place.
    if (draggedVolume && targetVolume) {
        if (draggedVolume->isExpanded || targetVolume->isExpanded)
            return false;
        items_.move(itemIndex(draggedVolume), itemIndex(targetVolume));
        return true;
    }

    if (draggedChapter && targetChapter) {
        const auto d = findChapter(draggedChapter);
        const auto t = findChapter(targetChapter);
        if (!d || !t)
            return false;
        if (!d->volume && !t->volume) {
            // Both outside volumes: after the target going down, before it going up.
            items_.move(d->index, t->index);
            // One move serves both directions: in [a, b, c], dragging a onto c gives [b, c, a],
            // and dragging c onto a gives [c, a, b].
            return true;
        }
        if (!d->volume) {
            // Into a volume: after the target when the chapter came from above the volume.
            const bool fromAbove = d->index < itemIndex(t->volume);
            // The direction is settled before this removal because taking the chapter out shifts
            // the positions behind it. With [c1, V(c2, c3)], c1 over c2 has index 0 < 1 and ends
            // up as V(c2, c1, c3); had c1 stood below V, it would land before c2.
            items_.removeAt(d->index);
            QList<ChapterPtr>& list = t->volume->chapterList;
            const qsizetype at = list.indexOf(targetChapter);
            list.insert(fromAbove ? at + 1 : at, draggedChapter);
            return true;
        }
        if (!t->volume) {
            // Out of a volume: after the target when the volume stands above it.
            const bool fromAbove = itemIndex(d->volume) < t->index;
            // Removing from the volume's list leaves items_ as it was, so the direction found
            // above still holds. With [V(c1), c2, c3], c1 over c3 has 0 < 2 and is inserted at 3,
            // giving [V, c2, c3, c1].
            d->volume->chapterList.removeAt(d->index);
            const qsizetype at = itemIndex(targetChapter);
            items_.insert(fromAbove ? at + 1 : at, draggedChapter);
            return true;
        }
        if (d->volume->id == t->volume->id && d->volume == t->volume) {
            d->volume->chapterList.move(d->index, t->index);
            return true;
        }
        // From one volume into another: right before the target, whichever is higher up.
        d->volume->chapterList.removeAt(d->index);
        QList<ChapterPtr>& list = t->volume->chapterList;
        // The target's index is looked up in its own list, which the removal did not touch: c1
        // dragged onto c3 in (c2, c3) gives (c2, c1, c3).
        list.insert(list.indexOf(targetChapter), draggedChapter);
        return true;
    }

    // A chapter onto an empty volume becomes its only chapter and opens it.
    if (draggedChapter && targetVolume && targetVolume->chapterList.isEmpty()) {
        const auto d = findChapter(draggedChapter);
        if (!d)
            return false;
        // The chapter leaves its old holder before it joins the new one, so it never stands in two
        // lists, which would make placements() number it twice.
        if (d->volume)
            d->volume->chapterList.removeAt(d->index);
        else
            items_.removeAt(d->index);
        // Without this the dragged row would vanish from rowKeys(), as a closed volume's chapters
        // are not listed.
        targetVolume->isExpanded = true;
        targetVolume->chapterList.append(draggedChapter);
        return true;
    }
    // Nothing moves for a volume over a chapter, or for a chapter over the header of a volume that
    // already has chapters; there the chapter rows themselves serve as targets.
    return false;
}

bool ChapterSortModel::switchExpand(const QString& key) {
    const VolumePtr v = volume(key);
    if (!v)
        return false;
    v->isExpanded = !v->isExpanded;
    return true;
}

QList<SortPlacement> ChapterSortModel::placements() {
    QList<SortPlacement> out;
    // Volumes and loose chapters count separately even where they are mixed in items_, and the
    // chapter count restarts in each volume. For [V1(a, b), c, V2(d)] the sorts are V1 1, a 1, b
    // 2, c 1, V2 2, d 1.
    qint64 volumeSort = 0;
    qint64 looseSort = 0;
    for (const BookItem& item : items_) {
        if (const auto* volume = std::get_if<VolumePtr>(&item)) {
            VolumeEntity& v = **volume;
            v.sort = ++volumeSort;
            out << SortPlacement{v.id, true, v.sort, {}};
            qint64 chapterSort = 0;
            for (const ChapterPtr& chapter : v.chapterList) {
                chapter->sort = ++chapterSort;
                // Moving a chapter changes only the lists; its volumeId follows here, so until
                // placements() runs the record still names its former volume.
                chapter->volumeId = v.id;
                out << SortPlacement{chapter->id, false, chapter->sort, chapter->volumeId};
            }
        } else {
            ChapterEntity& chapter = *std::get<ChapterPtr>(item);
            chapter.sort = ++looseSort;
            chapter.volumeId.clear();
            out << SortPlacement{chapter.id, false, chapter.sort, {}};
        }
    }
    return out;
}

// ---- OutlineSortModel ----

void OutlineSortModel::load(const BookEntity& book) {
    // Copies the list but not the entries: reordering leaves the book's own list alone, while
    // placements() changes the shared records.
    entries_ = book.outlineList;
}

QStringList OutlineSortModel::rowKeys() const {
    QStringList keys;
    for (const ChapterPtr& entry : entries_)
        keys << keyOf(*entry);
    return keys;
}

qsizetype OutlineSortModel::indexOf(const QString& key) const {
    for (qsizetype i = 0; i < entries_.size(); ++i)
        if (keyOf(*entries_[i]) == key)
            return i;
    return -1;
}

ChapterPtr OutlineSortModel::entry(const QString& key) const {
    const qsizetype i = indexOf(key);
    return i >= 0 ? entries_[i] : nullptr;
}

bool OutlineSortModel::reorder(const QString& dragged, const QString& target) {
    const qsizetype i = indexOf(dragged);
    const qsizetype j = indexOf(target);
    if (i < 0 || j < 0 || i == j)
        return false;
    entries_.move(i, j);
    return true;
}

QList<SortPlacement> OutlineSortModel::placements() {
    QList<SortPlacement> out;
    qint64 sort = 0;
    for (const ChapterPtr& entry : entries_) {
        entry->sort = ++sort;
        entry->volumeId.clear();
        out << SortPlacement{entry->id, false, entry->sort, {}};
    }
    return out;
}

// ---- SortOrderStore ----

SortOrderStore::SortOrderStore(Source source, QObject* parent)
    : QObject(parent)
    , source_(std::move(source)) {}

void SortOrderStore::request() {
    // However many requests arrive during a write, they leave one mark and cause one further pass,
    // which stores the latest order. Skipping the orders in between loses nothing, since each
    // write covers the full list.
    if (running_) {
        pending_ = true;
        return;
    }
    fireAndForget(run(), QStringLiteral("store sort order"));
}

QCoro::Task<> SortOrderStore::run() {
    QPointer<SortOrderStore> self(this);
    // Raised before the first await, so that a request made while the write is suspended sets
    // pending_ instead of starting a second loop.
    running_ = true;
    do {
        // Cleared before source_() is called: a request that comes after this point may concern an
        // order the snapshot lacks, and must bring another pass.
        pending_ = false;
        // A fresh result for each pass means that after an exception stored() is emitted with ok
        // false and empty lists, not with the outcome of the pass before.
        Result result;
        try {
            auto task = write(source_());
            result = co_await std::move(task);
        } catch (const std::exception& e) {
            // The database could not be opened: this drop is not stored, the next one tries again.
            LogUtil::e(QStringLiteral("排序保存失败: ") + QString::fromUtf8(e.what()));
        }
        // The store can be destroyed during the await, and again by a slot of stored(), so the
        // pointer is tested after both before any member is used.
        if (!self)
            co_return;
        Q_EMIT stored(result);
        if (!self)
            co_return;
    } while (pending_);
    // Lowered before idle() is emitted, so a slot that calls request() starts a new loop. No
    // member is used after the signal, so a slot may also destroy the store.
    running_ = false;
    Q_EMIT idle();
}

QCoro::Task<SortOrderStore::Result> SortOrderStore::write(QList<SortPlacement> placements) {
    // Shared between this coroutine and the action, which fills it while the coroutine is
    // suspended.
    auto result = std::make_shared<Result>();
    // Each row is read inside the transaction and written only when its place differs, with the
    // columns stored now: the view's copy may be older than a title typed in a pane meanwhile.
    auto action = [placements, result](SqlExecutor& ex) {
        result->chapterIds.clear();
        result->volumeIds.clear();
        for (const SortPlacement& place : placements) {
            if (place.isVolume) {
                const TBVolume volumes;
                VolumePtr stored = volumes.findVolume(ex, place.id);
                // A record that is no longer found is skipped without failing the transaction, so
                // the other rows are still stored. Moving the last of three volumes to the top
                // changes all three sorts, while swapping the last two leaves the first row
                // unwritten.
                if (!stored || stored->sort == place.sort)
                    continue;
                stored->sort = place.sort;
                volumes.updateVolume(ex, *stored);
                result->volumeIds << place.id;
                result->updatedAt.insert(place.id, stored->updatedAt);
                result->dirty.insert(place.id, stored->dirty);
            } else {
                const TBChapter chapters;
                ChapterPtr stored = chapters.findChapter(ex, place.id, false);
                // Both parts of the place count: a chapter that was first in one volume and
                // becomes first in another keeps sort 1 but still has to be written for its
                // volumeId.
                if (!stored || (stored->sort == place.sort && stored->volumeId == place.volumeId))
                    continue;
                stored->sort = place.sort;
                stored->volumeId = place.volumeId;
                chapters.updateChapter(ex, *stored);
                result->chapterIds << place.id;
                result->updatedAt.insert(place.id, stored->updatedAt);
                result->dirty.insert(place.id, stored->dirty);
            }
        }
    };
    auto transaction = TBBase::runTransaction(std::move(action));
    result->ok = co_await std::move(transaction);
    if (!result->ok) {
        // The action may have listed rows before the transaction failed, and a failed write must
        // report none as written.
        result->chapterIds.clear();
        result->volumeIds.clear();
        result->updatedAt.clear();
        result->dirty.clear();
    } else if (!result->chapterIds.isEmpty()) {
        // Runs only after the transaction has succeeded, so the panes read the new columns.
        // Volumes alone cause no reload.
        reloadPanesShowing(result->chapterIds);
    }
    co_return *result;
}

void SortOrderStore::reloadPanesShowing(const QStringList& chapterIds) {
    auto& registry = ControllerRegistry::instance();
    for (const QString& tag : {EditorBodyTabManagerLogic::leftTag, EditorBodyTabManagerLogic::rightTag}) {
        auto* pane = registry.find<EditorBodyTabLogic>(tag);
        // Passes over a side with no registered pane, a pane with no chapter, and a pane whose
        // chapter was not written.
        if (!pane || !pane->chapter() || !chapterIds.contains(pane->chapter()->id))
            continue;
        // Not awaited, so write() can return its result before the panes have finished reloading.
        fireAndForget(pane->reloadChapter(), QStringLiteral("reload sorted chapter"));
    }
}

QCoro::Task<BookPtr> SortOrderStore::readBook(QString bookId) {
    BookFindOptions options;
    options.isDeleted = false;
    options.isExpunged = false;
    auto read = TBBook().findBook(bookId, true, options);
    co_return co_await std::move(read);
}

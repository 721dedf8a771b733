/*
 * Supplies the chapter-sort half of CatalogueSortView on top of one ChapterSortModel: filling it,
 * moving entries, taking over stored stamps and building rows. Rows and model share string keys,
 * "v:" or "c:" followed by the id. Rows keep the key and look the entity up when asked for their
 * look, so they hold no copy that could go stale.
 */
#include "pages/book/widgets/book_chapter_sort_widget.h"

#include "pages/book/dialogs/catalogue_mode_common.h"
#include "widget/reorderable_list.h"

BookChapterSortWidget::BookChapterSortWidget(QString bookId, std::function<void()> onClose,
                                             EditorConfigLogic* config, QWidget* parent)
    : CatalogueSortView(std::move(bookId), std::move(onClose), config, parent) {
    // Called here because while the base constructor runs, `model_` does not exist yet and virtual
    // calls would not reach the overrides below.
    start("chapter sort read");
}

// A null book empties the model, so no rows of an earlier book remain.
void BookChapterSortWidget::loadModel(const BookEntity* book) {
    if (book)
        model_.load(*book);
    else
        model_.clear();
}

bool BookChapterSortWidget::reorder(const QString& dragged, const QString& target) {
    return model_.reorder(dragged, target);
}

// Carries the outcome of a store into the entities on show. Id 42 is looked up as "c:42"; an entry
// no longer in the model is skipped, and one without a new value keeps its own.
void BookChapterSortWidget::stamp(const SortOrderStore::Result& result) {
    for (const QString& id : result.chapterIds)
        if (const ChapterPtr chapter = model_.chapter(QStringLiteral("c:") + id)) {
            chapter->updatedAt = result.updatedAt.value(id, chapter->updatedAt);
            chapter->dirty = result.dirty.value(id, chapter->dirty);
        }
    for (const QString& id : result.volumeIds)
        if (const VolumePtr volume = model_.volume(QStringLiteral("v:") + id)) {
            volume->updatedAt = result.updatedAt.value(id, volume->updatedAt);
            volume->dirty = result.dirty.value(id, volume->dirty);
        }
}

QWidget* BookChapterSortWidget::makeRow(const QString& key) {
    if (!model_.volume(key))
        return makeChapterRow([this, key] { return model_.chapter(key); });
    auto* row = new CatalogueModeRow(
        [this, key] {
            CatalogueRowLook look;
            const VolumePtr v = model_.volume(key);
            if (!v)
                return look;
            look.title = v->title;
            look.arrow = v->isExpanded;
            look.subtitle = QStringLiteral("%1章   %2字").arg(v->chapterCount()).arg(v->wordCount());
            // An open volume shows no handle.
            look.handle = !v->isExpanded;
            return look;
        },
        rowHeight, config());
    row->setCursor(Qt::PointingHandCursor);
    row->setOnTap([this, key](QWidget*, QPoint) {
        // Taps during a drag are ignored. The rows are shown anew only if the model really
        // switched, as its row keys may then differ.
        if (list()->isDragging() || !model_.switchExpand(key))
            return;
        showRows();
    });
    return row;
}

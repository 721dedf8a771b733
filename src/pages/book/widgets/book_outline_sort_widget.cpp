/*
 * Feeds the outline entries of one book to the shared drag-to-sort view, which calls these
 * overrides to load, draw and stamp the rows.
 */
#include "pages/book/widgets/book_outline_sort_widget.h"

BookOutlineSortWidget::BookOutlineSortWidget(QString bookId, std::function<void()> onClose,
                                             EditorConfigLogic* config, QWidget* parent)
    : CatalogueSortView(std::move(bookId), std::move(onClose), config, parent) {
    // Called here because virtual calls made in the base constructor would not reach this class's
    // overrides.
    start("outline sort read");
}

void BookOutlineSortWidget::loadModel(const BookEntity* book) {
    if (book)
        model_.load(*book);
    else
        model_.clear();
}

void BookOutlineSortWidget::stamp(const SortOrderStore::Result& result) {
    // Row keys carry a prefix: id 7 is looked up as "c:7". Ids without an entry are skipped, and
    // missing values keep the old ones.
    for (const QString& id : result.chapterIds)
        if (const ChapterPtr entry = model_.entry(QStringLiteral("c:") + id)) {
            entry->updatedAt = result.updatedAt.value(id, entry->updatedAt);
            entry->dirty = result.dirty.value(id, entry->dirty);
        }
}

QWidget* BookOutlineSortWidget::makeRow(const QString& key) {
    return makeChapterRow([this, key] { return model_.entry(key); });
}

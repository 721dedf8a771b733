/*
 * Flattens a book into the rows of the chapter list and does the scroll arithmetic on them.
 * buildCatalogueRows() sets the order, catalogueRowOffset() adds up row heights until it meets a
 * chapter, and that offset is what catalogueScrollTarget() expects as its first argument.
 */
#include "pages/book/logics/catalogue_rows.h"

#include <algorithm>

namespace {
template <typename T>
QList<T> ordered(const QList<T>& list, bool reversed) {
    QList<T> out = list;
    if (reversed)
        std::reverse(out.begin(), out.end());
    return out;
}

void appendSection(QList<CatalogueRow>& rows, const QList<ChapterPtr>& chapters, const VolumePtr& volume,
                   bool isDescOrder) {
    const CatalogueRow newRow{CatalogueRow::Kind::newChapter, volume, nullptr, 0};
    if (isDescOrder)
        rows << newRow;
    for (const auto& c : ordered(chapters, isDescOrder))
        rows << CatalogueRow{CatalogueRow::Kind::chapter, volume, c, 0};
    if (!isDescOrder)
        rows << newRow;
}
} // namespace

QList<CatalogueRow> buildCatalogueRows(const BookEntity& book, bool isDescOrder) {
    QList<CatalogueRow> rows;
    for (const auto& v : ordered(book.volumeList, isDescOrder)) {
        rows << CatalogueRow{CatalogueRow::Kind::volume, v, nullptr, 0};
        if (v->isExpanded)
            appendSection(rows, v->chapterList, v, isDescOrder);
    }
    if (!book.volumeList.isEmpty())
        rows << CatalogueRow{CatalogueRow::Kind::caption, nullptr, nullptr, int(book.chapterList.size())};
    appendSection(rows, book.chapterList, nullptr, isDescOrder);
    return rows;
}

std::optional<double> catalogueRowOffset(const QList<CatalogueRow>& rows, const QString& chapterId) {
    // With one expanded volume in ascending order, its second chapter lies below the header and
    // the first chapter, so its offset is 50 + 50 = 100.
    double offset = 0;
    for (const auto& row : rows) {
        if (row.kind == CatalogueRow::Kind::chapter && row.chapter && row.chapter->id == chapterId)
            return offset;
        offset += row.height();
    }
    return std::nullopt;
}

std::optional<double> catalogueScrollTarget(double offset, double position, double viewportHeight,
                                            double maxExtent) {
    if (offset >= position && offset + CatalogueRow::rowHeight <= position + viewportHeight)
        return std::nullopt;
    // For offset 1000 and a viewport of 600 at position 0, the target is 1000 - 300 = 700, or 650
    // if maxExtent is 650. The inner max keeps the upper bound from falling below 0, which
    // std::clamp does not allow.
    return std::clamp(offset - viewportHeight / 2, 0.0, std::max(0.0, maxExtent));
}

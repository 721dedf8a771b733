#pragma once

#include "entity/book_entity.h"

#include <QList>
#include <QString>

#include <optional>

// One row of the catalogue's chapter tab. The view lays its rows out from this list and the
// controller computes scroll offsets from the same heights, so the two never disagree.
struct CatalogueRow {
    enum class Kind { volume, chapter, newChapter, caption };
    static constexpr int rowHeight = 50;
    static constexpr int captionHeight = 22;

    Kind kind = Kind::chapter;
    VolumePtr volume;   // the volume of a header, of its chapters and of its "新建章节" row
    ChapterPtr chapter; // chapter rows only
    int looseCount = 0; // caption only: the chapters outside volumes

    int height() const { return kind == Kind::caption ? captionHeight : rowHeight; }
};

// The rows in display order: volumes (a collapsed one shows its header only), then, when the book
// has volumes, the caption, then the chapters outside volumes. Each section has one "新建章节" row,
// after its chapters in ascending order and before them in descending order.
QList<CatalogueRow> buildCatalogueRows(const BookEntity& book, bool isDescOrder);

// The sum of the heights above the row of this chapter, or none when no shown row holds it.
std::optional<double> catalogueRowOffset(const QList<CatalogueRow>& rows, const QString& chapterId);

// Where the list has to scroll so that a 50-px row at `offset` is fully shown: none when it already
// is, else the row brought to the middle and clamped to 0..maxExtent.
std::optional<double> catalogueScrollTarget(double offset, double position, double viewportHeight,
                                            double maxExtent);

#pragma once

#include "entity/chapter_entity.h"

#include <QColor>
#include <QPoint>

#include <memory>

class BookMenuLogic;
class CataloguePresenter;
class QPainter;
class QRect;

// What the chapter tab's and the outline tab's rows share: the two lines of a 50-px row, the
// painting of a chapter or outline row and its right-click menu.
namespace CatalogueRowParts {

// The name (13 px) and 3 px under it the figures (10 px).
constexpr int firstLineTop = 9;
constexpr int firstLineHeight = 18;
constexpr int secondLineTop = firstLineTop + firstLineHeight + 3;
constexpr int secondLineHeight = 13;

QColor accent(int alpha = 255);
// The ground of a hovered row or header button.
QColor hoverColor();

// Chapter and outline rows: inset 45 inside a volume, else 30 for a chapter and 15 for an outline
// entry; the accent marks the active row.
void paintChapter(QPainter& p, const QRect& r, const ChapterEntity& chapter, bool active, bool hovered);

// The menu of a chapter or outline row at that point of the window.
void showChapterMenu(BookMenuLogic* logic, const std::shared_ptr<CataloguePresenter>& presenter,
                     const ChapterPtr& chapter, QPoint windowPos);

} // namespace CatalogueRowParts

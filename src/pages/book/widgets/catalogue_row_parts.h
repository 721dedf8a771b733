#pragma once

#include "entity/chapter_entity.h"

#include <QColor>
#include <QPoint>

#include <memory>

class BookMenuLogic;
class CataloguePresenter;
class EditorConfigLogic;
class QFont;
class QPainter;
class QRect;
class QRegion;

// What the chapter tab's and the outline tab's rows share: the two lines of a 50-px row, the
// painting of a chapter or outline row and its right-click menu.
namespace CatalogueRowParts {

// The name (13 px) and 3 px under it the figures (10 px).
constexpr int firstLineTop = 9;
constexpr int firstLineHeight = 18;
constexpr int secondLineTop = firstLineTop + firstLineHeight + 3;
constexpr int secondLineHeight = 13;

// What a chapter or outline row shows of its chapter. The rows hold the chapters themselves,
// which edits change in place: a list keeps the faces it painted, to repaint only the rows whose
// face changed (a typed key changes one chapter's word count).
struct ChapterFace {
    QString id;
    QString title;
    qint64 wordCount = 0;
    qint64 updatedAt = 0;
    qint64 dirty = 0;
    qint64 type = 0;
    bool inVolume = false;
    bool active = false;
    // The same look: the time is shown to the minute, so a save within the minute changes nothing.
    bool operator==(const ChapterFace& other) const;
    // The same row with the same title line: only the figures may differ.
    bool sameTitleLine(const ChapterFace& other) const {
        return id == other.id && title == other.title && type == other.type && inVolume == other.inVolume &&
               active == other.active;
    }
};
ChapterFace chapterFace(const ChapterEntity& chapter, bool active);
// The ground of a hovered row or header button over the page of `config`.
QColor hoverColor(EditorConfigLogic* config);

// Chapter and outline rows: inset 45 inside a volume, else 30 for a chapter and 15 for an outline
// entry; the accent marks the active row.
// `area`, when given, is the part being painted: a line of the row outside it is not drawn, nor
// a glyph of the figures.
// A hovered row takes the hover colour of `config`.
void paintChapter(QPainter& p, const QRect& r, const ChapterEntity& chapter, bool active, bool hovered,
                  EditorConfigLogic* config, const QRegion* area = nullptr);
// Where a chapter row of `r` shows its figures (count, time, sync state).
QRect chapterFiguresRect(const QRect& r);
// Where the figures of a row of `r` drawn in `font` (the row widget's) differ between two faces
// with the same title line: a save changes a digit or two of the count.
QRegion changedFigures(const QRect& r, const ChapterFace& before, const ChapterFace& now, const QFont& font);

// The menu of a chapter or outline row at that point of the window.
void showChapterMenu(BookMenuLogic* logic, const std::shared_ptr<CataloguePresenter>& presenter,
                     const ChapterPtr& chapter, QPoint windowPos);

} // namespace CatalogueRowParts

#pragma once

#include "entity/chapter_entity.h"

#include <QList>
#include <QString>
#include <qcoro/qcorotask.h>

enum class ExportMode { book, singleChapter, multiChapter };
enum class ExportType { txt, docx };

// The text an export writes, read from the store when the author confirms.
namespace ExportBookText {

// Mode book: the live book `bookId` ("" when there is no such book). Mode singleChapter: the stored
// content of the first entry ("" when it is gone). Mode multiChapter: the entries one after another,
// each with its stored content (an entry no longer stored keeps the content it came with); only
// copies are filled, the entries stay as they are. `markerFormat` chooses the marker format over
// the plain one for the book and multiChapter modes.
QCoro::Task<QString> load(ExportMode mode, QString bookId, QList<ChapterPtr> chapters, bool markerFormat);

} // namespace ExportBookText

#pragma once

#include "entity/book_entity.h"
#include "pages/book/logics/book_export.h"

#include <QList>
#include <QString>

class OverlayHost;

// Asks how to export a whole book, one chapter or outline entry, or a list of chapters (format,
// file type, file name) and hands the choice to BookExport. Fill the fields and call show(); it
// returns at once. The entries of `exportChapters` give their ids and titles; their contents are
// read again from the store when the user confirms (the caller's entries are left as they are).
struct ExportBookDialog {
    ExportMode exportMode = ExportMode::book;
    // Mode book: the book's id and name are read.
    BookEntity exportBook;
    QList<ChapterPtr> exportChapters;

    // The overlay entry, 0 when there is no window to show it on.
    quint64 show(OverlayHost& host) const;

    static constexpr int markerFormat = BookExport::markerFormat;
    static constexpr int plainFormat = BookExport::plainFormat;
    static constexpr int maxNameLength = 20;

    // "导出书籍", or "导出 N 章" for the chapter modes.
    QString title() const;
    // What the file-name field starts with: the book's name, the single entry's title, or "".
    QString presetFileName() const;
};

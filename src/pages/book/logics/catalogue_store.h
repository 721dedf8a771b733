#pragma once

#include "entity/chapter_entity.h"
#include "entity/volume_entity.h"

#include <QString>
#include <qcoro/qcorotask.h>

#include <optional>

// The catalogue's new rows, each stored in one transaction with its sort: one above every row of
// its kind in the book, the trashed ones too. A failure stores nothing and answers null.
class CatalogueStore {
public:
    static constexpr int nameLimit = 40;

    // An outline entry of `type` (1-6) after every outline entry of the book; its content is the
    // paragraph indent when `indent` is on.
    static QCoro::Task<ChapterPtr> createOutline(QString bookId, QString title, int type, bool indent);
    // A volume after every volume of the book, named without the name's leading blanks. A name of
    // blanks only stores nothing.
    static QCoro::Task<VolumePtr> createVolume(QString bookId, QString name);
    // A chapter last in its volume ("" outside volumes) with its word count.
    static QCoro::Task<ChapterPtr> createChapter(QString bookId, QString volumeId, QString title,
                                                 QString content);

    // A text file as a chapter: the file's name without any ".txt", its whole text as UTF-8.
    struct ImportedChapter {
        QString title;
        QString content;
    };
    // Nothing for a file that cannot be read, is too large or is not valid UTF-8. Runs anywhere.
    static std::optional<ImportedChapter> readImportChapter(const QString& path);
};

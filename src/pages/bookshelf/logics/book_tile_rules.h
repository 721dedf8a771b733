#pragma once

#include "entity/group_entity.h"

#include <QString>

#include <functional>
#include <optional>

// The choices a book tile makes before it paints: the title it writes on a plain cover, the books
// a group's mosaic shows, and where a cover image comes from.
struct BookTileRules {
    static constexpr int titleUnits = 10;
    static constexpr int mosaicSize = 4;
    static inline const QString imageFolder = QStringLiteral("quill_images");

    // The first ten UTF-16 units, and "~" when the name is longer.
    static QString cutTitle(const QString& name);
    // The first four books of the group by sort.
    static QList<BookPtr> mosaicBooks(const GroupEntity& group);

    struct CoverSource {
        enum class Kind { placeholder, file, web };
        Kind kind = Kind::placeholder;
        QString path; // the absolute file, or the path on the image host
    };
    // Looks a sandbox path up; absent when no such file exists.
    using FileLookup = std::function<std::optional<QString>(const QString& relativePath)>;
    // A cover names a local file only in the form the edit dialog writes (its image folder, a
    // "cover_" file name, no other folder), and only when that file exists; any other non-empty
    // value is a key on the image host.
    static CoverSource coverSource(const QString& cover, const FileLookup& lookup = {});
    static bool isLocalCoverForm(const QString& cover);
};

/*
 * Decides what book and group tiles show, keeping no state between calls.
 */
#include "pages/bookshelf/logics/book_tile_rules.h"

#include "base/file_util.h"

#include <QRegularExpression>

#include <algorithm>

// A name of 12 units becomes its first 10 and the tilde, 11 in all; one of exactly 10 stays whole.
QString BookTileRules::cutTitle(const QString& name) {
    if (name.size() <= titleUnits)
        return name;
    return name.left(titleUnits) + QLatin1Char('~');
}

QList<BookPtr> BookTileRules::mosaicBooks(const GroupEntity& group) {
    QList<BookPtr> books;
    for (const auto& b : group.bookList)
        if (b)
            books.append(b);
    // The sort is stable, so books with equal sorts keep their order from the group's list.
    std::stable_sort(books.begin(), books.end(),
                     [](const BookPtr& a, const BookPtr& b) { return a->sort < b->sort; });
    return books.mid(0, mosaicSize);
}

bool BookTileRules::isLocalCoverForm(const QString& cover) {
    static const QRegularExpression form(QStringLiteral("^quill_images/cover_[0-9]{1,20}\\.jpg$"));
    return form.match(cover).hasMatch();
}

BookTileRules::CoverSource BookTileRules::coverSource(const QString& cover, const FileLookup& lookup) {
    if (cover.isEmpty())
        return {};
    // A cover in the local form whose file is absent falls through to the web source with the same
    // string.
    if (isLocalCoverForm(cover)) {
        const auto file = lookup ? lookup(cover) : FileUtil::getFileFromSandBox(cover);
        if (file)
            return {CoverSource::Kind::file, *file};
    }
    return {CoverSource::Kind::web, cover};
}

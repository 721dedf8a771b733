/*
 * Converts a book to and from JSON through one field table, and searches, prunes and copies the
 * tree of volumes, chapters and outline entries it holds by shared pointer. The table drives both
 * directions, so a member it does not list, such as the three child lists, never reaches JSON. The
 * lists may hold null pointers: lookup and removal step over them, while copying and listing keep
 * them in place.
 */
#include "entity/book_entity.h"

#include "entity/entity_fields.h"

using namespace entity_fields;

namespace {

using B = BookEntity;
// When several required fields are unset, the error names the first in this order: a book with
// neither id nor name reports "id".
const FieldDesc<B> fields[] = {
    field<&B::id>("id"),
    field<&B::userId>("userId"),
    field<&B::groupId>("groupId"),
    field<&B::recentChapterId>("recentChapterId"),
    field<&B::cover>("cover"),
    field<&B::name>("name"),
    field<&B::author>("author"),
    field<&B::tag>("tag"),
    field<&B::quickInput>("quickInput"),
    field<&B::sort>("sort"),
    field<&B::usn>("usn"),
    field<&B::dirty>("dirty"),
    field<&B::expunged>("expunged"),
    field<&B::createdAt>("createdAt"),
    field<&B::updatedAt>("updatedAt"),
    field<&B::deletedAt>("deletedAt"),
    field<&B::volumeCount>("volumeCount"),
    field<&B::chapterCount>("chapterCount"),
    field<&B::outlineCount>("outlineCount"),
    field<&B::chapterWordCount>("chapterWordCount"),
    field<&B::outlineWordCount>("outlineWordCount"),
};

// A null pointer matches no id, so list entries can be passed unchecked.
bool hasId(const ChapterPtr& chapter, const QString& id) {
    return chapter && chapter->id.value() == id;
}

QList<ChapterPtr> copiedChapters(const QList<ChapterPtr>& chapters) {
    QList<ChapterPtr> copy;
    copy.reserve(chapters.size());
    for (const ChapterPtr& chapter : chapters)
        copy.append(chapter ? std::make_shared<ChapterEntity>(*chapter) : nullptr);
    return copy;
}

} // namespace

BookEntity BookEntity::fromJson(const Json& map) {
    return readRecord(fields, map);
}

JsonResult BookEntity::toJson() const {
    return writeRecord(fields, *this);
}

QList<BookItem> BookEntity::itemList() const {
    QList<BookItem> items;
    items.reserve(volumeList.size() + chapterList.size());
    for (const VolumePtr& volume : volumeList)
        items.append(volume);
    for (const ChapterPtr& chapter : chapterList)
        items.append(chapter);
    return items;
}

ChapterPtr BookEntity::getChapterEntity(const QString& chapterId) const {
    for (const ChapterPtr& outline : outlineList) {
        if (hasId(outline, chapterId))
            return outline;
    }
    ChapterPtr match;
    for (const VolumePtr& volume : volumeList) {
        if (!volume)
            continue;
        for (const ChapterPtr& chapter : volume->chapterList) {
            if (hasId(chapter, chapterId)) {
                match = chapter;
                // Leaves only this volume's list; the scan goes on, so with the id in volumes 1
                // and 3 the match from volume 3 stands.
                break;
            }
        }
    }
    for (const ChapterPtr& chapter : chapterList) {
        if (hasId(chapter, chapterId))
            return chapter;
    }
    return match;
}

void BookEntity::removeChapter(const QString& chapterId) {
    const auto matches = [&](const ChapterPtr& chapter) { return hasId(chapter, chapterId); };
    chapterList.removeIf(matches);
    outlineList.removeIf(matches);
    for (const VolumePtr& volume : volumeList) {
        if (volume)
            volume->chapterList.removeIf(matches);
    }
}

BookEntity BookEntity::deepCopy() const {
    // This copy still shares its children with the original, so all three lists are rebuilt below.
    BookEntity copy = *this;
    copy.chapterList = copiedChapters(chapterList);
    copy.outlineList = copiedChapters(outlineList);
    // Without clearing, two volumes would become four: the shared ones followed by their copies.
    copy.volumeList.clear();
    copy.volumeList.reserve(volumeList.size());
    for (const VolumePtr& volume : volumeList)
        copy.volumeList.append(volume ? std::make_shared<VolumeEntity>(volume->deepCopy()) : nullptr);
    return copy;
}

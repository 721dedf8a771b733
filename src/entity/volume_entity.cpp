/*
 * Converts a volume to and from JSON through one table, and computes over or duplicates the
 * chapters held in memory. The chapter list, row key and expanded flag are outside the table.
 */
#include "entity/volume_entity.h"

#include "entity/entity_fields.h"

using namespace entity_fields;

namespace {

using V = VolumeEntity;
const FieldDesc<V> fields[] = {
    field<&V::id>("id"),
    field<&V::userId>("userId"),
    field<&V::bookId>("bookId"),
    field<&V::title>("title"),
    field<&V::sort>("sort"),
    field<&V::usn>("usn"),
    field<&V::dirty>("dirty"),
    field<&V::expunged>("expunged"),
    field<&V::createdAt>("createdAt"),
    field<&V::updatedAt>("updatedAt"),
    field<&V::deletedAt>("deletedAt"),
};

} // namespace

VolumeEntity VolumeEntity::fromJson(const Json& map) {
    return readRecord(fields, map);
}

JsonResult VolumeEntity::toJson() const {
    return writeRecord(fields, *this);
}

qint64 VolumeEntity::wordCount() const {
    qint64 sum = 0;
    // Null entries add nothing: 1200, null and 300 give 1500, while chapterCount still reports 3.
    for (const ChapterPtr& chapter : chapterList)
        sum += chapter ? chapter->wordCount : 0;
    return sum;
}

VolumeEntity VolumeEntity::deepCopy() const {
    VolumeEntity copy = *this;
    // The member-wise copy still shares the chapter objects, so its list is emptied and refilled
    // with new ones. Nulls are kept to preserve positions.
    copy.chapterList.clear();
    copy.chapterList.reserve(chapterList.size());
    for (const ChapterPtr& chapter : chapterList)
        copy.chapterList.append(chapter ? std::make_shared<ChapterEntity>(*chapter) : nullptr);
    return copy;
}

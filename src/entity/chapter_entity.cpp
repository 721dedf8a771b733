/*
 * Converts a chapter to and from JSON, both as a map and directly as text, and compares two
 * chapters field by field. All the conversions run from one field table, so the map and text forms
 * agree on keys and order. The comparison does not use the table and has its own list of fields.
 */
#include "entity/chapter_entity.h"

#include "entity/chapter_json_text.h"
#include "entity/entity_fields.h"

using namespace entity_fields;

namespace {

using C = ChapterEntity;
const FieldDesc<C> fields[] = {
    field<&C::id>("id"),
    field<&C::userId>("userId"),
    field<&C::bookId>("bookId"),
    field<&C::volumeId>("volumeId"),
    field<&C::title>("title"),
    field<&C::content>("content"),
    field<&C::wordCount>("wordCount"),
    field<&C::type>("type"),
    field<&C::sort>("sort"),
    field<&C::usn>("usn"),
    field<&C::conflict>("conflict"),
    field<&C::dirty>("dirty"),
    field<&C::expunged>("expunged"),
    field<&C::createdAt>("createdAt"),
    field<&C::updatedAt>("updatedAt"),
    field<&C::deletedAt>("deletedAt"),
};

} // namespace

// Leaves bookId unset, so toJson reports an error naming it until the caller fills it in.
ChapterEntity ChapterEntity::newChapter(const QString& content, const QString& id, qint64 sort,
                                        const QString& title, qint64 type) {
    ChapterEntity chapter;
    chapter.content = content;
    chapter.id = id;
    chapter.sort = sort;
    chapter.title = title;
    chapter.type = type;
    return chapter;
}

ChapterEntity ChapterEntity::fromJson(const Json& map) {
    return readRecord(fields, map);
}

JsonResult ChapterEntity::toJson() const {
    return writeRecord(fields, *this);
}

// The text forms live beside the fields table they are written from.
JsonTextResult ChapterJsonText::write(const ChapterEntity& chapter) {
    return writeRecordText(fields, chapter);
}

// Tries the flat reader, then the event reader, then the map; each starts with a fresh record, so
// nothing half read by a failed attempt survives.
ChapterEntity ChapterJsonText::read(std::string_view text) {
    return readRecordText(fields, text);
}

// Does not check what follows the closing brace, since the larger text goes on there.
bool ChapterJsonText::readFlat(json_text::FlatObjectReader& in, ChapterEntity& chapter) {
    return readFlatRecord(fields, in, chapter);
}

bool ChapterJsonText::readFlatKeepingContent(json_text::FlatObjectReader& in, ChapterEntity& chapter,
                                             std::optional<QByteArray>& contentBytes) {
    // The callback runs only when content is taken as raw text; otherwise, as with a null content,
    // contentBytes keeps what it held before the call.
    return readFlatRecord(fields, in, chapter, "content",
                          [&contentBytes](QByteArray&& bytes) { contentBytes = std::move(bytes); });
}

// A field added to the table must be added here too, or a change in it alone would count as
// unchanged.
bool ChapterEntity::isEqualTo(const ChapterEntity* other) const {
    if (!other)
        return false;
    return id.value() == other->id.value() && bookId.value() == other->bookId.value() &&
           volumeId == other->volumeId && title.value() == other->title.value() &&
           content == other->content && wordCount == other->wordCount && type == other->type &&
           sort == other->sort && usn == other->usn && conflict == other->conflict && dirty == other->dirty &&
           expunged == other->expunged && createdAt == other->createdAt && updatedAt == other->updatedAt &&
           deletedAt == other->deletedAt;
}

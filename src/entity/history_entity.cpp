/*
 * Converts a chapter snapshot to and from JSON through one shared field table. A snapshot not yet
 * stored may lack its id, so check ok() before using toJson's map.
 */
#include "entity/history_entity.h"

#include "entity/entity_fields.h"

using namespace entity_fields;

namespace {

using H = HistoryEntity;
const FieldDesc<H> fields[] = {
    field<&H::id>("id"),
    field<&H::chapterId>("chapterId"),
    field<&H::title>("title"),
    field<&H::content>("content"),
    field<&H::wordCount>("wordCount"),
    field<&H::createdAt>("createdAt"),
    field<&H::updatedAt>("updatedAt"),
};

} // namespace

HistoryEntity HistoryEntity::fromJson(const Json& map) {
    return readRecord(fields, map);
}

JsonResult HistoryEntity::toJson() const {
    return writeRecord(fields, *this);
}

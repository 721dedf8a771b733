/*
 * Converts a ranking row to and from JSON through one table; all its fields are optional, so an
 * empty one is written as null and never as an error.
 */
#include "entity/code_word_rank_entity.h"

#include "entity/entity_fields.h"

using namespace entity_fields;

namespace {

using R = CodeWordRankEntity;
const FieldDesc<R> fields[] = {
    field<&R::userId>("userId"), field<&R::avatar>("avatar"),   field<&R::gender>("gender"),
    field<&R::nick>("nick"),     field<&R::vipIcon>("vipIcon"), field<&R::wordCount>("wordCount"),
};

} // namespace

CodeWordRankEntity CodeWordRankEntity::fromJson(const Json& map) {
    return readRecord(fields, map);
}

JsonResult CodeWordRankEntity::toJson() const {
    return writeRecord(fields, *this);
}

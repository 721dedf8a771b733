/*
 * Converts a proofreading finding to and from JSON through one table; a missing or unconvertible
 * value leaves 0 or an empty text, and no field can fail writing.
 */
#include "entity/corrected_fragment_entity.h"

#include "entity/entity_fields.h"

using namespace entity_fields;

namespace {

using R = CorrectedFragmentEntity;
const FieldDesc<R> fields[] = {
    field<&R::beginPos>("beginPos"),
    field<&R::endPos>("endPos"),
    field<&R::oriFrag>("oriFrag"),
    field<&R::correctFrag>("correctFrag"),
};

} // namespace

CorrectedFragmentEntity CorrectedFragmentEntity::fromJson(const Json& map) {
    return readRecord(fields, map);
}

JsonResult CorrectedFragmentEntity::toJson() const {
    return writeRecord(fields, *this);
}

/*
 * Converts a notice to and from JSON by passing one constant key table to the shared reader and
 * writer, so a member without a row is neither read nor written.
 */
#include "entity/notice_entity.h"

#include "entity/entity_fields.h"

using namespace entity_fields;

namespace {

using R = NoticeEntity;
const FieldDesc<R> fields[] = {
    field<&R::id>("id"),
    field<&R::title>("title"),
    field<&R::url>("url"),
    field<&R::imgUrl>("imgUrl"),
    field<&R::endAt>("endAt"),
    field<&R::createdAt>("createdAt"),
    field<&R::updatedAt>("updatedAt"),
};

} // namespace

NoticeEntity NoticeEntity::fromJson(const Json& map) {
    return readRecord(fields, map);
}

JsonResult NoticeEntity::toJson() const {
    return writeRecord(fields, *this);
}

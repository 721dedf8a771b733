/*
 * Reading and writing a popup both walk the same table, which pairs each JSON key with a member; a
 * renamed key therefore changes in one row and stays consistent in both directions.
 */
#include "entity/popup_entity.h"

#include "entity/entity_fields.h"

using namespace entity_fields;

namespace {

using R = PopupEntity;
const FieldDesc<R> fields[] = {
    field<&R::content>("content"), field<&R::createdAt>("createdAt"), field<&R::endAt>("endAt"),
    field<&R::id>("id"),           field<&R::startAt>("startAt"),     field<&R::status>("status"),
    field<&R::title>("title"),     field<&R::updatedAt>("updatedAt"), field<&R::url>("url"),
};

} // namespace

PopupEntity PopupEntity::fromJson(const Json& map) {
    return readRecord(fields, map);
}

JsonResult PopupEntity::toJson() const {
    return writeRecord(fields, *this);
}

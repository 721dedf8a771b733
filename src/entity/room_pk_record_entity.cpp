/*
 * Carries a room contest record between JSON and its struct with a single table used by both
 * conversions, so adding a persisted member means adding its row here as well as the declaration.
 */
#include "entity/room_pk_record_entity.h"

#include "entity/entity_fields.h"

using namespace entity_fields;

namespace {

using R = RoomPkRecordEntity;
const FieldDesc<R> fields[] = {
    field<&R::id>("id"),
    field<&R::userId>("userId"),
    field<&R::participate>("participate"),
    field<&R::progress>("progress"),
    field<&R::roomMode>("roomMode"),
    field<&R::status>("status"),
    field<&R::createdAt>("createdAt"),
    field<&R::updatedAt>("updatedAt"),
};

} // namespace

RoomPkRecordEntity RoomPkRecordEntity::fromJson(const Json& map) {
    return readRecord(fields, map);
}

JsonResult RoomPkRecordEntity::toJson() const {
    return writeRecord(fields, *this);
}

/*
 * Converts a writing-room member between its struct and JSON. Both directions hand the same field
 * table to the shared record helpers, so a key name is written down once and reading and writing
 * cannot drift apart.
 */
#include "entity/room_user_entity.h"

#include "entity/entity_fields.h"

using namespace entity_fields;

namespace {

using R = RoomUserEntity;
// A member added to the struct needs a row here too, since the conversions see just what is
// listed.
const FieldDesc<R> fields[] = {
    field<&R::id>("id"),
    field<&R::roomId>("roomId"),
    field<&R::userId>("userId"),
    field<&R::userNick>("userNick"),
    field<&R::userAvatar>("userAvatar"),
    field<&R::deviceId>("deviceId"),
    field<&R::deviceName>("deviceName"),
    field<&R::deviceUuid>("deviceUuid"),
    field<&R::wordCount>("wordCount"),
    field<&R::status>("status"),
    field<&R::joinIndex>("joinIndex"),
    field<&R::lastWriteAt>("lastWriteAt"),
    field<&R::createdAt>("createdAt"),
    field<&R::updatedAt>("updatedAt"),
};

} // namespace

RoomUserEntity RoomUserEntity::fromJson(const Json& map) {
    return readRecord(fields, map);
}

JsonResult RoomUserEntity::toJson() const {
    return writeRecord(fields, *this);
}

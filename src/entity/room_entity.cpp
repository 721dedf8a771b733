/*
 * Converts a room's own fields through one key table, and builds a room with its members from a
 * server reply. The reply path checks the containers first, then reads the room with fromJson()
 * and appends each member in list order.
 */
#include "entity/room_entity.h"

#include "entity/entity_fields.h"

using namespace entity_fields;

namespace {

using R = RoomEntity;
// roomUserList has no row here, so fromJson() leaves it empty and toJson() omits the members.
const FieldDesc<R> fields[] = {
    field<&R::id>("id"),
    field<&R::ownerUserId>("ownerUserId"),
    field<&R::name>("name"),
    field<&R::remark>("remark"),
    field<&R::maxUserCount>("maxUserCount"),
    field<&R::mode>("mode"),
    field<&R::target>("target"),
    field<&R::password>("password"),
    field<&R::status>("status"),
    field<&R::autoStart>("autoStart"),
    field<&R::startedAt>("startedAt"),
    field<&R::createdAt>("createdAt"),
    field<&R::updatedAt>("updatedAt"),
};

// Lets each check report and return in one statement; `error` may be null, and is left untouched
// on success.
std::optional<RoomEntity> failed(QString* error, const QString& reason) {
    if (error)
        *error = reason;
    return std::nullopt;
}

} // namespace

RoomEntity RoomEntity::fromJson(const Json& map) {
    return readRecord(fields, map);
}

JsonResult RoomEntity::toJson() const {
    return writeRecord(fields, *this);
}

std::optional<RoomEntity> RoomEntity::fromResponseData(const Json& data, QString* error) {
    if (!data.is_object())
        return failed(error, QStringLiteral("room reply is not a map"));
    const auto room = data.find("room");
    if (room == data.end() || !room->is_object())
        return failed(error, QStringLiteral("\"room\" is not a map"));
    const auto members = data.find("roomUserList");
    if (members == data.end() || !members->is_array())
        return failed(error, QStringLiteral("\"roomUserList\" is not a list"));

    RoomEntity entity = fromJson(*room);
    entity.roomUserList.reserve(qsizetype(members->size()));
    for (std::size_t i = 0; i < members->size(); ++i) {
        const Json& member = (*members)[i];
        // One bad item discards the whole room, even members already read: with [{}, 5] the reason
        // names item 1, as the index counts from 0.
        if (!member.is_object())
            return failed(error, QStringLiteral("\"roomUserList\" item %1 is not a map").arg(i));
        entity.roomUserList.append(RoomUserEntity::fromJson(member));
    }
    return entity;
}

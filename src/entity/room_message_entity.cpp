/*
 * Converts chat messages through one key table and creates the client's own. The sender is itself
 * a record, nested under "fromUser".
 */
#include "entity/room_message_entity.h"

#include "base/time_util.h"
#include "entity/entity_fields.h"

using namespace entity_fields;

namespace {

using R = RoomMessageEntity;
const FieldDesc<R> fields[] = {
    field<&R::content>("content"),
    field<&R::fromUser>("fromUser"),
    field<&R::type>("type"),
    field<&R::time>("time"),
};

} // namespace

RoomMessageEntity RoomMessageEntity::fromJson(const Json& map) {
    return readRecord(fields, map);
}

JsonResult RoomMessageEntity::toJson() const {
    return writeRecord(fields, *this);
}

// `type` is stored as given, without a check; fromUser stays unset, which marks the message as
// having no sender.
RoomMessageEntity RoomMessageEntity::createMessage(const QString& content, const QString& type) {
    RoomMessageEntity message;
    message.content = content;
    message.type = type;
    message.time = TimeUtil::currentFormattedTime();
    return message;
}

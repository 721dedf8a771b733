/*
 * Converts the user profile to and from JSON through one table and works out how long trash is
 * kept. The level record travels nested under the "vip" key.
 */
#include "entity/user_entity.h"

#include "entity/entity_fields.h"

using namespace entity_fields;

namespace {

using U = UserEntity;
const FieldDesc<U> fields[] = {
    field<&U::id>("id"),
    field<&U::mobile>("mobile"),
    field<&U::nick>("nick"),
    field<&U::avatar>("avatar"),
    field<&U::birthday>("birthday"),
    field<&U::gender>("gender"),
    field<&U::provinceCity>("provinceCity"),
    field<&U::status>("status"),
    field<&U::gold>("gold"),
    field<&U::vip>("vip"),
    field<&U::vipEndAt>("vipEndAt"),
    field<&U::createdAt>("createdAt"),
    field<&U::openApple>("openApple"),
    field<&U::openQQ>("openQQ"),
    field<&U::openWB>("openWB"),
    field<&U::openWX>("openWX"),
};

} // namespace

UserEntity UserEntity::fromJson(const Json& map) {
    return readRecord(fields, map);
}

JsonResult UserEntity::toJson() const {
    return writeRecord(fields, *this);
}

qint64 UserEntity::trashPeriod() const {
    // Both levels can be missing, so each is tested before use. A level with 60 gives 60, a stored
    // 0 gives 0, and no level gives 30.
    if (vip && vip->trashPeriod)
        return *vip->trashPeriod;
    return defaultTrashPeriod;
}

/*
 * Converts the membership level inside a user profile to and from JSON, using one table for both
 * directions. UserEntity keeps the record in its vip member and reads trashPeriod from it when
 * working out how long trash is kept.
 */
#include "entity/vip_level_entity.h"

#include "entity/entity_fields.h"

using namespace entity_fields;

namespace {

using V = VipLevelEntity;
const FieldDesc<V> fields[] = {
    field<&V::name>("name"),
    field<&V::icon>("icon"),
    field<&V::level>("level"),
    field<&V::vipExpStart>("vipExpStart"),
    field<&V::vipExpEnd>("vipExpEnd"),
    field<&V::deviceCount>("deviceCount"),
    field<&V::syncPoint>("syncPoint"),
    field<&V::trashPeriod>("trashPeriod"),
    field<&V::roomMaxUserCount>("roomMaxUserCount"),
    field<&V::customFontCount>("customFontCount"),
};

} // namespace

VipLevelEntity VipLevelEntity::fromJson(const Json& map) {
    return readRecord(fields, map);
}

JsonResult VipLevelEntity::toJson() const {
    return writeRecord(fields, *this);
}

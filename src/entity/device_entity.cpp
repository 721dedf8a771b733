/*
 * Converts a device record to and from JSON through one table; a key missing on reading leaves its
 * field empty and is written back as null, so the output holds every key.
 */
#include "entity/device_entity.h"

#include "entity/entity_fields.h"

using namespace entity_fields;

namespace {

using D = DeviceEntity;
const FieldDesc<D> fields[] = {
    field<&D::id>("id"),
    field<&D::userId>("userId"),
    field<&D::name>("name"),
    field<&D::uuid>("uuid"),
    field<&D::status>("status"),
    field<&D::platform>("platform"),
    field<&D::lastLoginAt>("lastLoginAt"),
    field<&D::createdAt>("createdAt"),
    field<&D::updatedAt>("updatedAt"),
};

} // namespace

DeviceEntity DeviceEntity::fromJson(const Json& map) {
    return readRecord(fields, map);
}

JsonResult DeviceEntity::toJson() const {
    return writeRecord(fields, *this);
}

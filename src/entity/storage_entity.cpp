/*
 * Carries the three storage figures between JSON and the struct; fromJson and toJson share one
 * table, so their keys always match.
 */
#include "entity/storage_entity.h"

#include "entity/entity_fields.h"

using namespace entity_fields;

namespace {

using S = StorageEntity;
const FieldDesc<S> fields[] = {
    field<&S::usedSP>("usedSP"),
    field<&S::totalSP>("totalSP"),
    field<&S::expungedSP>("expungedSP"),
};

} // namespace

StorageEntity StorageEntity::fromJson(const Json& map) {
    return readRecord(fields, map);
}

JsonResult StorageEntity::toJson() const {
    return writeRecord(fields, *this);
}

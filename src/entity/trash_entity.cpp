/*
 * Reads and writes trash-list entries through one table, which covers the entry's identity, its
 * kind and the usn used for paging.
 */
#include "entity/trash_entity.h"

#include "entity/entity_fields.h"

using namespace entity_fields;

namespace {

using T = TrashEntity;
const FieldDesc<T> fields[] = {
    field<&T::dataId>("dataId"),
    field<&T::dataType>("dataType"),
    field<&T::usn>("usn"),
};

} // namespace

TrashEntity TrashEntity::fromJson(const Json& map) {
    return readRecord(fields, map);
}

JsonResult TrashEntity::toJson() const {
    return writeRecord(fields, *this);
}

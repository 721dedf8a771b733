/*
 * One table drives both directions for a random-name row. All its members are Required, so
 * toJson() reports an error instead of writing a row with one left unset.
 */
#include "entity/random_name_entity.h"

#include "entity/entity_fields.h"

using namespace entity_fields;

namespace {

using R = RandomNameEntity;
const FieldDesc<R> fields[] = {
    field<&R::id>("id"),
    field<&R::type>("type"),
    field<&R::location>("location"),
    field<&R::category>("category"),
    field<&R::condition>("condition"),
    field<&R::content>("content"),
};

} // namespace

RandomNameEntity RandomNameEntity::fromJson(const Json& map) {
    return readRecord(fields, map);
}

JsonResult RandomNameEntity::toJson() const {
    return writeRecord(fields, *this);
}

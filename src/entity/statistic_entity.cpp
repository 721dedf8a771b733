/*
 * Maps one writing session's figures to and from JSON, with a single table serving both
 * directions.
 */
#include "entity/statistic_entity.h"

#include "entity/entity_fields.h"

using namespace entity_fields;

namespace {

using S = StatisticEntity;
// The day member has no row: a record built from JSON keeps QDate's default, an invalid date.
const FieldDesc<S> fields[] = {
    field<&S::id>("id"),
    field<&S::userId>("userId"),
    field<&S::inputSeconds>("inputSeconds"),
    field<&S::inputWordCount>("inputWordCount"),
    field<&S::usn>("usn"),
    field<&S::dirty>("dirty"),
    field<&S::createdAt>("createdAt"),
    field<&S::updatedAt>("updatedAt"),
};

} // namespace

StatisticEntity StatisticEntity::fromJson(const Json& map) {
    return readRecord(fields, map);
}

JsonResult StatisticEntity::toJson() const {
    return writeRecord(fields, *this);
}

/*
 * Translates a points-centre task to and from JSON by passing one shared table to the generic
 * helpers. Completion has no key of its own: it follows from comparing currentCount with count.
 */
#include "entity/task_entity.h"

#include "entity/entity_fields.h"

using namespace entity_fields;

namespace {

using R = TaskEntity;
const FieldDesc<R> fields[] = {
    field<&R::taskName>("taskName"),         field<&R::taskType>("taskType"),
    field<&R::routeName>("routeName"),       field<&R::awardGold>("awardGold"),
    field<&R::currentCount>("currentCount"), field<&R::count>("count"),
};

} // namespace

TaskEntity TaskEntity::fromJson(const Json& map) {
    return readRecord(fields, map);
}

JsonResult TaskEntity::toJson() const {
    return writeRecord(fields, *this);
}

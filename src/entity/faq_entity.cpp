/*
 * Carries a help entry to and from JSON through one field table, which both directions share, so a
 * member without a row is neither read nor written.
 */
#include "entity/faq_entity.h"

#include "entity/entity_fields.h"

using namespace entity_fields;

namespace {

using R = FaqEntity;
const FieldDesc<R> fields[] = {
    field<&R::id>("id"),
    field<&R::title>("title"),
    field<&R::content>("content"),
    field<&R::faqType>("faqType"),
    field<&R::sort>("sort"),
    field<&R::createdAt>("createdAt"),
    field<&R::updatedAt>("updatedAt"),
};

} // namespace

FaqEntity FaqEntity::fromJson(const Json& map) {
    return readRecord(fields, map);
}

JsonResult FaqEntity::toJson() const {
    return writeRecord(fields, *this);
}

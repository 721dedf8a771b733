/*
 * Converts a font record to and from JSON through one table whose fields are all required.
 */
#include "entity/dynamic_font_entity.h"

#include "entity/entity_fields.h"

using namespace entity_fields;

namespace {

using R = DynamicFontEntity;
const FieldDesc<R> fields[] = {
    field<&R::fontName>("fontName"),
    field<&R::fontFamily>("fontFamily"),
    field<&R::type>("type"),
    field<&R::path>("path"),
};

} // namespace

DynamicFontEntity DynamicFontEntity::fromJson(const Json& map) {
    return readRecord(fields, map);
}

JsonResult DynamicFontEntity::toJson() const {
    return writeRecord(fields, *this);
}

std::optional<QString> DynamicFontEntity::toString() const {
    const JsonResult result = toJson();
    // An unset field is still written as null, so without this check a font lacking path would
    // give a text.
    if (!result.ok())
        return std::nullopt;
    return QString::fromStdString(result.json.dump());
}

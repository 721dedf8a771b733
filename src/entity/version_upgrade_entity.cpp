/*
 * Converts a released version to and from JSON through one table, and renders it as text on top of
 * that same conversion.
 */
#include "entity/version_upgrade_entity.h"

#include "entity/entity_fields.h"

using namespace entity_fields;

namespace {

using R = VersionUpgradeEntity;
const FieldDesc<R> fields[] = {
    field<&R::id>("id"),
    field<&R::clientType>("clientType"),
    field<&R::version>("version"),
    field<&R::downloadUrl>("downloadUrl"),
    field<&R::upgradeType>("upgradeType"),
    field<&R::upgradePoint>("upgradePoint"),
    field<&R::createdAt>("createdAt"),
    field<&R::updatedAt>("updatedAt"),
};

} // namespace

VersionUpgradeEntity VersionUpgradeEntity::fromJson(const Json& map) {
    return readRecord(fields, map);
}

JsonResult VersionUpgradeEntity::toJson() const {
    return writeRecord(fields, *this);
}

QString VersionUpgradeEntity::toString() const {
    // The text has the keys toJson writes, and dump yields UTF-8, which fromStdString expects, so
    // Chinese text survives.
    return QString::fromStdString(toJson().json.dump());
}

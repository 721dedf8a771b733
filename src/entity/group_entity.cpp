/*
 * Reads and writes a group's own columns through one field table, and copies groups in memory;
 * bookList has no row, so books never enter the JSON.
 */
#include "entity/group_entity.h"

#include "entity/entity_fields.h"

using namespace entity_fields;

namespace {

using G = GroupEntity;
const FieldDesc<G> fields[] = {
    field<&G::id>("id"),
    field<&G::userId>("userId"),
    field<&G::name>("name"),
    field<&G::sort>("sort"),
    field<&G::usn>("usn"),
    field<&G::dirty>("dirty"),
    field<&G::expunged>("expunged"),
    field<&G::createdAt>("createdAt"),
    field<&G::updatedAt>("updatedAt"),
};

} // namespace

GroupEntity GroupEntity::fromJson(const Json& map) {
    return readRecord(fields, map);
}

JsonResult GroupEntity::toJson() const {
    return writeRecord(fields, *this);
}

GroupEntity GroupEntity::deepCopy() const {
    GroupEntity copy = *this;
    // The memberwise copy still shares its book pointers with this group; they are dropped and
    // rebuilt, with null entries kept in place.
    copy.bookList.clear();
    copy.bookList.reserve(bookList.size());
    for (const BookPtr& book : bookList)
        copy.bookList.append(book ? std::make_shared<BookEntity>(book->deepCopy()) : nullptr);
    return copy;
}

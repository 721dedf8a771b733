#include "entity/entity_registry.h"

#include "entity/book_entity.h"
#include "entity/chapter_entity.h"
#include "entity/device_entity.h"
#include "entity/group_entity.h"
#include "entity/history_entity.h"
#include "entity/statistic_entity.h"
#include "entity/storage_entity.h"
#include "entity/trash_entity.h"
#include "entity/user_entity.h"
#include "entity/vip_level_entity.h"
#include "entity/volume_entity.h"

namespace {

template <typename R>
JsonConvertClassCollection::Reader readerOf() {
    return [](const Json& map) { return std::any(R::fromJson(map)); };
}

} // namespace

void registerEntityReaders(const std::function<void(const char*, JsonConvertClassCollection::Reader)>& add) {
    add("BookEntity", readerOf<BookEntity>());
    add("ChapterEntity", readerOf<ChapterEntity>());
    add("GroupEntity", readerOf<GroupEntity>());
    add("HistoryEntity", readerOf<HistoryEntity>());
    add("StatisticEntity", readerOf<StatisticEntity>());
    add("TrashEntity", readerOf<TrashEntity>());
    add("VolumeEntity", readerOf<VolumeEntity>());
    add("DeviceEntity", readerOf<DeviceEntity>());
    add("StorageEntity", readerOf<StorageEntity>());
    add("UserEntity", readerOf<UserEntity>());
    add("VipLevelEntity", readerOf<VipLevelEntity>());
}

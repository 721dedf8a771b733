/*
 * Fills the table that turns a record's type name into the function that reads it from JSON. The
 * JsonConvertClassCollection constructor calls in here with a callback that appends each pair to
 * its list, and convertByName later looks a name up and runs the reader found. No record is read
 * during registration; the readers are only stored.
 */
#include "entity/entity_registry.h"

#include "entity/book_entity.h"
#include "entity/chapter_entity.h"
#include "entity/code_word_rank_entity.h"
#include "entity/corrected_fragment_entity.h"
#include "entity/device_entity.h"
#include "entity/dynamic_font_entity.h"
#include "entity/faq_entity.h"
#include "entity/group_entity.h"
#include "entity/history_entity.h"
#include "entity/notice_entity.h"
#include "entity/popup_entity.h"
#include "entity/random_name_entity.h"
#include "entity/room_entity.h"
#include "entity/room_message_entity.h"
#include "entity/room_pk_record_entity.h"
#include "entity/room_user_entity.h"
#include "entity/statistic_entity.h"
#include "entity/storage_entity.h"
#include "entity/task_entity.h"
#include "entity/trash_entity.h"
#include "entity/user_entity.h"
#include "entity/version_upgrade_entity.h"
#include "entity/vip_level_entity.h"
#include "entity/volume_entity.h"

namespace {

// Wraps R::fromJson so that readers of different record types share one signature. The std::any
// holds exactly an R, which JsonConvert::convert needs for its any_cast, and R must be copyable to
// be held.
template <typename R>
JsonConvertClassCollection::Reader readerOf() {
    return [](const Json& map) { return std::any(R::fromJson(map)); };
}

} // namespace

// Runs while jsonConvert() is still building its static instance, so `add` must not call
// jsonConvert() itself.
void registerEntityReaders(const std::function<void(const char*, JsonConvertClassCollection::Reader)>& add) {
    // Each name must equal the record's typeName, or convert finds no reader and gives nothing.
    add("BookEntity", readerOf<BookEntity>());
    add("ChapterEntity", readerOf<ChapterEntity>());
    add("GroupEntity", readerOf<GroupEntity>());
    add("HistoryEntity", readerOf<HistoryEntity>());
    add("StatisticEntity", readerOf<StatisticEntity>());
    add("TrashEntity", readerOf<TrashEntity>());
    add("VolumeEntity", readerOf<VolumeEntity>());
    add("CorrectedFragmentEntity", readerOf<CorrectedFragmentEntity>());
    add("DynamicFontEntity", readerOf<DynamicFontEntity>());
    add("FaqEntity", readerOf<FaqEntity>());
    add("NoticeEntity", readerOf<NoticeEntity>());
    add("PopupEntity", readerOf<PopupEntity>());
    add("RandomNameEntity", readerOf<RandomNameEntity>());
    add("CodeWordRankEntity", readerOf<CodeWordRankEntity>());
    add("RoomEntity", readerOf<RoomEntity>());
    add("RoomMessageEntity", readerOf<RoomMessageEntity>());
    add("RoomPkRecordEntity", readerOf<RoomPkRecordEntity>());
    add("RoomUserEntity", readerOf<RoomUserEntity>());
    add("TaskEntity", readerOf<TaskEntity>());
    add("DeviceEntity", readerOf<DeviceEntity>());
    add("StorageEntity", readerOf<StorageEntity>());
    add("UserEntity", readerOf<UserEntity>());
    add("VipLevelEntity", readerOf<VipLevelEntity>());
    add("VersionUpgradeEntity", readerOf<VersionUpgradeEntity>());
}

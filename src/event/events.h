/*
 * Declares the events that travel over the bus and the enums some of them carry. The struct type
 * itself selects the subscribers, so an empty struct is a complete notice, while the others add
 * the details a receiver needs.
 */
#pragma once

#include <QString>
#include <QStringList>

#include <nlohmann/json.hpp>

#include <optional>

// States and data categories of a sync run. Their text form is "SyncStatus.<name>" and
// "SyncDataCategory.<name>".
enum class SyncStatus { started, syncing, finished, error };
enum class SyncDataCategory { group, book, volume, chapter, statistic };

QString toString(SyncStatus status);
QString toString(SyncDataCategory category);

// What changed in the joined writing room.
enum class RoomEventType {
    updateRoomInfo,
    updateMessageList,
    roomStartPkCountdownStart,
    roomStartPkCountdownEnd,
    roomExit
};

// Apart from status, each part is optional, so a receiver must check before reading. An absent ids
// differs from an empty list.
struct SyncStateUpdateEvent {
    SyncStatus status = SyncStatus::started;
    std::optional<SyncDataCategory> category;
    std::optional<QStringList> ids;
    std::optional<QString> message;
};

struct DirtyDataUpdateEvent {};
struct ConflictDataUpdateEvent {};
struct LoginSuccessEvent {};
struct LogoutSuccessEvent {};
struct TokenInvalidEvent {};
struct UserInfoUpdatedEvent {};

struct MainPageTabSwitchEvent {
    int index = 0; // 0 bookshelf, 1 statistics, 2 writing rooms
};

struct AutoCleanBookTrashEvent {};
struct AutoCleanChapterTrashEvent {};

struct EditorDeleteChapterEvent {
    QString chapterId;
};

struct HotKeyChangedEvent {};

struct WebSocketReceivedDataEvent {
    int command = 0;
    // The ordered JSON type keeps keys in insertion order; the default is an empty object rather
    // than null.
    nlohmann::ordered_json data = nlohmann::ordered_json::object();
};

struct RoomEvent {
    RoomEventType type = RoomEventType::updateRoomInfo;
};

struct RoomListNeedUpdateEvent {};

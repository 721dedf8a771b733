#pragma once

#include "entity/room_entity.h"

#include <functional>

class OverlayHost;

// "修改房间": the owner changes target, name, remark, password and automatic start of a waiting
// room; mode and size stay. On the server's yes the dialog closes and then `callback` gets the
// updated room.
struct SpellingUpdateRoomDialog {
    RoomEntity room;
    std::function<void(const RoomEntity&)> callback;

    quint64 show(OverlayHost& host) const;

    // Opens the form for `room`; `onUpdated` receives the room the server kept.
    using Opener = std::function<void(const RoomEntity& room, std::function<void(RoomEntity)> onUpdated)>;
    // The opener that shows this form on `host`, which outlives it.
    static Opener opener(OverlayHost& host);
};

#pragma once

#include "entity/room_entity.h"

#include <functional>

class OverlayHost;

// "创建房间": mode, target, size, name, remark, password and automatic start of a new room. On the
// server's yes the dialog closes and then `callback` gets the room, with its owner seated.
struct SpellingCreateRoomDialog {
    std::function<void(const RoomEntity&)> callback;

    quint64 show(OverlayHost& host) const;
};

#pragma once

#include "entity/room_entity.h"
#include "pages/spelling/logics/spelling_logic.h"

#include <functional>

// The room screens the session and the room overlay open: the overlay, the floating entry, the
// ranking, the notices, and the room settings form, which the lobby installs.
struct SpellingViews {
    // Opens the room settings form for `room`; `onUpdated` receives the room the server kept.
    using UpdateRoomOpener =
        std::function<void(const RoomEntity& room, std::function<void(RoomEntity)> onUpdated)>;
    UpdateRoomOpener updateRoom;

    static SpellingViews& instance();
    // What the session opens on screen, drawn by the views of this folder.
    static SpellingLogic::Presenter presenter();
};

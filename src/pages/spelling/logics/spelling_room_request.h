#pragma once

#include "data/http/api.h"
#include "entity/room_entity.h"

#include <qcoro/qcorotask.h>

#include <nlohmann/json.hpp>

#include <optional>

// One room request whose reply is a room with its members ({"room", "roomUserList"}): the room on
// status 200, else the reply's message as a toast and nothing. A reply that is not a room is
// reported as a bad response.
QCoro::Task<std::optional<RoomEntity>> spellingRoomRequest(const API& api, nlohmann::ordered_json body);

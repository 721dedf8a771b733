/*
 * Sends one room request and returns the room the server replies with. An empty result means the
 * request was refused or its reply was unreadable; the user has already seen a toast, so callers
 * needn't show another.
 */
#include "pages/spelling/logics/spelling_room_request.h"

#include "appearance/hud_util.h"
#include "base/log_util.h"
#include "data/http/http.h"

QCoro::Task<std::optional<RoomEntity>> spellingRoomRequest(const API& api, nlohmann::ordered_json body) {
    Http::Request args;
    args.data = std::move(body);
    const ResponseEntity reply = co_await Http::_getInstance().request(api, std::move(args));
    if (reply.status != 200) {
        HUDUtil::showToast(reply.message);
        co_return std::nullopt;
    }
    QString error;
    auto room = RoomEntity::fromResponseData(reply.data.value_or(nlohmann::ordered_json()), &error);
    if (!room) {
        // The parse detail goes to the log only; the user gets a general message.
        LogUtil::w(QStringLiteral("room reply unreadable: %1").arg(error));
        HUDUtil::showToast(httpFailureMessage(HttpFailureKind::badResponse));
    }
    co_return room;
}

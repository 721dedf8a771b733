/*
 * Opens the shared room form filled from an existing room and points it at API::updateRoom.
 * opener() wraps this in a function that makes a new dialog value for each call; that value may
 * end with the call, because the view gets the room id and the callback as copies.
 */
#include "pages/spelling/dialogs/spelling_update_room_dialog.h"

#include "base/clock.h"
#include "pages/spelling/dialogs/spelling_room_form_view.h"
#include "platform/device_util.h"

quint64 SpellingUpdateRoomDialog::show(OverlayHost& host) const {
    const qint64 roomId = room.id.value_or(0);
    auto* view = new SpellingRoomFormView(
        SpellingRoomForm::forUpdate(room, Clock::nowMs()), QStringLiteral("更新房间"), API::updateRoom,
        [roomId](const SpellingRoomForm& form) {
            return form.updateBody(roomId, DeviceUtil::instance().deviceUuid);
        },
        callback);
    return showSpellingRoomForm(host, QStringLiteral("修改房间"), view);
}

SpellingUpdateRoomDialog::Opener SpellingUpdateRoomDialog::opener(OverlayHost& host) {
    return [host = &host](const RoomEntity& room, std::function<void(RoomEntity)> onUpdated) {
        SpellingUpdateRoomDialog dialog;
        dialog.room = room;
        dialog.callback = [onUpdated = std::move(onUpdated)](const RoomEntity& updated) {
            // onUpdated may be empty: the room is still updated, and nobody is told.
            if (onUpdated)
                onUpdated(updated);
        };
        dialog.show(*host);
    };
}

#include "pages/spelling/dialogs/spelling_create_room_dialog.h"

#include "account/account.h"
#include "pages/spelling/dialogs/spelling_room_form_view.h"
#include "pages/spelling/logics/spelling_logic.h"
#include "platform/device_util.h"

quint64 SpellingCreateRoomDialog::show(OverlayHost& host) const {
    const auto& user = Account::_getInstance().user;
    const QString nick = user ? user->nick.value_or(QString()) : QString();
    // From the request until the caller has the room, the server already reports it as the user's
    // unfinished room; the session must not take that seat back as if after a restart.
    auto seat = std::make_shared<std::optional<SpellingLogic::SeatComing>>();
    auto* view = new SpellingRoomFormView(
        SpellingRoomForm::forCreate(nick), QStringLiteral("创建房间"), API::createRoom,
        [seat](const SpellingRoomForm& form) {
            if (auto* session = SpellingLogic::find())
                seat->emplace(*session);
            return form.createBody(DeviceUtil::instance().deviceUuid);
        },
        [seat, callback = callback](const RoomEntity& room) {
            if (callback)
                callback(room);
            seat->reset();
        });
    return showSpellingRoomForm(host, QStringLiteral("创建房间"), view);
}

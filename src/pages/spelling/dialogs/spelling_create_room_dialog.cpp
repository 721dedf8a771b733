#include "pages/spelling/dialogs/spelling_create_room_dialog.h"

#include "account/account.h"
#include "pages/spelling/dialogs/spelling_room_form_view.h"
#include "platform/device_util.h"

quint64 SpellingCreateRoomDialog::show() const {
    const auto& user = Account::_getInstance().user;
    const QString nick = user ? user->nick.value_or(QString()) : QString();
    auto* view = new SpellingRoomFormView(
        SpellingRoomForm::forCreate(nick), QStringLiteral("创建房间"), API::createRoom,
        [](const SpellingRoomForm& form) { return form.createBody(DeviceUtil::instance().deviceUuid); },
        callback);
    return showSpellingRoomForm(QStringLiteral("创建房间"), view);
}

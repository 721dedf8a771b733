/*
 * Reads the session's user record for display and writes profile changes back to the server. The
 * text getters go to Account at each call and hold no copy, so they show a new value once the
 * record is refreshed. Saving goes through updateUserInfo, which sends the set fields, waits for
 * the refresh and then announces it. uploadAvatar is a longer way into the same method: temporary
 * file, upload token, object store, and finally an update carrying the stored key.
 */
#include "pages/main/logics/edit_user_logic.h"

#include "entity/json_field.h"

#include "account/account.h"
#include "appearance/hud_util.h"
#include "base/file_util.h"
#include "base/id_util.h"
#include "base/log_util.h"
#include "data/http/api.h"
#include "event/event_bus.h"
#include "event/events.h"
#include "pages/main/logics/content_request.h"
#include "services/upload/qny_util.h"

#include <QDateTime>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>
#include <qcoro/qcorofuture.h>

namespace {
// A reference into the session, not a copy: it follows later changes of the record, so read it
// afresh after a co_await.
const std::optional<UserEntity>& user() {
    return Account::_getInstance().user;
}

// Runs on a worker: writes the picture among the temporary files; its absolute path.
FileUtil::Result saveAvatarFile(const QByteArray& png, const QString& name) {
    // The name ends in ".jpg" whatever the bytes are: the store keeps what it is given.
    const auto saved = FileUtil::saveFileToSandBox(png, name + QStringLiteral(".jpg"),
                                                   QStringLiteral("quill_images"), DirectoryType::temporary);
    // The failed result is passed on unchanged, so one ok() check in uploadAvatar covers both the
    // write and the path lookup.
    if (!saved.ok())
        return saved;
    return FileUtil::getAbsolutePathFromSandBox(saved.path, DirectoryType::temporary);
}

// A missing or non-text field reads as "".
QString jsonText(const nlohmann::ordered_json& data, const char* key) {
    return jsonTextField(data, key).value_or(QString());
}
} // namespace

EditUserLogic::EditUserLogic(QObject* parent)
    : QObject(parent) {}

QCoro::Task<bool> EditUserLogic::updateUserInfo(Update update) {
    QPointer<EditUserLogic> self(this);
    // An unset field stays out of the body, while a set but empty one is sent: an Update with just
    // nick = "" gives {"nick": ""}.
    nlohmann::ordered_json body = nlohmann::ordered_json::object();
    if (update.avatar)
        body["avatar"] = update.avatar->toStdString();
    if (update.nick)
        body["nick"] = update.nick->toStdString();
    if (update.gender)
        body["gender"] = update.gender->toStdString();
    if (update.birthday)
        body["birthday"] = *update.birthday;
    if (update.provinceCity)
        body["provinceCity"] = update.provinceCity->toStdString();
    HUDUtil::showLoading();
    auto change = changeUserThenRefresh(API::updateUserInfo, std::move(body));
    // A failure ends here with neither the signal nor the event, so listeners don't redraw for a
    // change that didn't happen.
    if (!co_await std::move(change))
        co_return false;
    if (self)
        Q_EMIT self->changed();
    // Fired even when this object is gone: the main page listens to it too, and the record has
    // changed all the same.
    eventBus().fire(UserInfoUpdatedEvent{});
    co_return true;
}

QCoro::Task<bool> EditUserLogic::uploadAvatar(QByteArray png) {
    QPointer<EditUserLogic> self(this);
    // The file is written on a pool thread to keep the UI responsive. The name is built here,
    // before the worker starts, and the bytes are moved into the task.
    QFuture<FileUtil::Result> saving =
        QtConcurrent::run(&saveAvatarFile, std::move(png), QStringLiteral("avatar_") + IDUtil::getId());
    const FileUtil::Result absolute = co_await saving;
    if (!absolute.ok()) {
        LogUtil::e(QStringLiteral("头像: %1").arg(absolute.error));
        HUDUtil::showToast(uploadFailedToast);
        co_return false;
    }
    // Shown after the file is saved, so the failure above has no loading layer to end.
    HUDUtil::showLoading();
    auto tokenRequest = contentRequest(API::getQnyToken);
    const auto data = co_await std::move(tokenRequest);
    if (!data)
        co_return false;
    const QString token = jsonText(*data, "token");
    const QString key = jsonText(*data, "key");
    auto upload = QnyUtil::upload(absolute.path, key, token);
    const QnyUploadResult result = co_await std::move(upload);
    // The key becomes the avatar value, so an empty one counts as a failed upload. ok() is tested
    // first; the key is read only after it.
    if (!result.ok() || result.key->isEmpty()) {
        LogUtil::w(QStringLiteral("头像上传失败: %1 %2").arg(result.statusCode).arg(result.error));
        HUDUtil::showToast(uploadFailedToast);
        co_return false;
    }
    // The picture is uploaded but not saved as the avatar. updateUserInfo won't run now, so the
    // loading layer is ended here.
    if (!self) {
        HUDUtil::dismiss();
        co_return false;
    }
    Update update;
    // The key reported by the upload is saved, not the one that came with the token.
    update.avatar = *result.key;
    auto save = self->updateUserInfo(std::move(update));
    co_return co_await std::move(save);
}

QString EditUserLogic::avatarPath() {
    return user() ? user()->avatar.value_or(QString()) : QString();
}

// Shows "0" when there is no user or no id.
QString EditUserLogic::idText() {
    return QString::number(user() ? user()->id.value_or(0) : 0);
}

QString EditUserLogic::nickText() {
    return user() ? user()->nick.value_or(QString()) : QString();
}

QString EditUserLogic::genderText() {
    return user() && user()->gender == QStringLiteral("1") ? QStringLiteral("男") : QStringLiteral("女");
}

QDateTime EditUserLogic::birthdayDateTime() {
    const qint64 ms = user() ? user()->birthday.value_or(0) : 0;
    return QDateTime::fromMSecsSinceEpoch(ms).toLocalTime();
}

// Depends on the local zone: with no birthday stored it reads 1970-01-01 in UTC+8 and 1969-12-31
// in UTC-5.
QString EditUserLogic::birthdayText() {
    return birthdayDateTime().toString(QStringLiteral("yyyy-MM-dd"));
}

QString EditUserLogic::provinceCityText() {
    return user() ? user()->provinceCity.value_or(QString()) : QString();
}

int EditUserLogic::genderIndex() {
    // Anything but "2" (none, "1", an unknown code) starts on 男.
    return user() && user()->gender == QStringLiteral("2") ? 1 : 0;
}

// Turns the dialog's choice back into the stored code: 0 gives "1", 1 gives "2", and any other
// index gives "1".
QString EditUserLogic::genderCode(int index) {
    return index == 1 ? QStringLiteral("2") : QStringLiteral("1");
}

// Midnight in the local zone, so that birthdayText gives the same date back: 2000-01-01 in UTC+8
// becomes 946656000000.
qint64 EditUserLogic::localMidnightMs(const QDate& date) {
    return QDateTime(date, QTime(0, 0)).toMSecsSinceEpoch();
}

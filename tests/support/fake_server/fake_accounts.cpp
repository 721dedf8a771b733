/*
 * Plays the account side of the server in memory: text message codes, logins, the profile and the
 * devices of an account. install() registers the routes, whose handlers capture this object, so it
 * must outlive their use. A login creates a token that sessions_ maps to an account id and a
 * device uuid; session() turns the token back into both while that device is still listed.
 * Handlers of routes without Access::open use request.account unchecked and rely on the server
 * having set it.
 */
#include "support/fake_server/fake_accounts.h"

#include <QDateTime>
#include <QUuid>

namespace {
using json = nlohmann::ordered_json;

// Whether the body is an object holding these keys as texts: anything else is a parameter error.
bool hasTexts(const FakeRequest& request, std::initializer_list<const char*> keys) {
    if (!request.json || !request.json->is_object())
        return false;
    for (const char* key : keys) {
        // An empty text passes; only a missing key or another JSON type fails.
        const auto it = request.json->find(key);
        if (it == request.json->end() || !it->is_string())
            return false;
    }
    return true;
}

// Reads a field leniently: missing or null gives an empty string, and other types give their JSON
// form, so an id sent as 12 or as "12" reads the same.
QString text(const json& object, const char* key) {
    const auto it = object.find(key);
    if (it == object.end() || it->is_null())
        return {};
    // Texts are taken out directly because dump() would keep the quotes around them.
    if (it->is_string())
        return QString::fromStdString(it->get<std::string>());
    return QString::fromStdString(it->dump());
}

QString nowText() {
    return QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}
} // namespace

// Builds the reply in layers: the optional keys start as null so that they are present in the
// reply, then come the defaults, then the stored profile. A profile with gold 5 therefore replaces
// the default 0.
json FakeAccount::userJson() const {
    json user = json::object();
    user["id"] = id;
    user["mobile"] = mobile.toStdString();
    user["nick"] = nick.toStdString();
    for (const char* key : {"avatar", "birthday", "gender", "provinceCity", "status", "gold", "vip",
                            "vipEndAt", "createdAt", "openApple", "openQQ", "openWB", "openWX"})
        user[key] = nullptr;
    user["status"] = "1";
    user["gold"] = 0;
    for (auto it = profile.begin(); it != profile.end(); ++it)
        user[it.key()] = it.value();
    return user;
}

// The pointer leads into the device list and must not be kept across a change to it.
const FakeAccount::Device* FakeAccount::device(const QString& uuid) const {
    for (const auto& d : devices) {
        if (d.uuid == uuid)
            return &d;
    }
    return nullptr;
}

// Does not look for an existing account with this number; byMobile() would go on finding the first
// one. The returned reference stays valid as more accounts are added, since each is allocated on
// its own.
FakeAccount& FakeAccounts::addAccount(const QString& mobile, const QString& password, const QString& nick) {
    auto account = std::make_unique<FakeAccount>();
    account->id = nextAccountId_++;
    account->mobile = mobile;
    account->password = password;
    // The default nick ends in the last four characters of the number: 13800001234 gives 作者1234.
    account->nick = nick.isEmpty() ? QStringLiteral("作者%1").arg(mobile.right(4)) : nick;
    account->profile["createdAt"] = nowText().toStdString();
    accounts_.push_back(std::move(account));
    return *accounts_.back();
}

FakeAccount* FakeAccounts::byMobile(const QString& mobile) const {
    for (const auto& account : accounts_) {
        if (account->mobile == mobile)
            return account.get();
    }
    return nullptr;
}

FakeAccount* FakeAccounts::byId(qint64 id) const {
    for (const auto& account : accounts_) {
        if (account->id == id)
            return account.get();
    }
    return nullptr;
}

// Each login gets a new token and leaves earlier ones working, while the device is matched by
// uuid: two logins from one device make two tokens but one device entry.
QString FakeAccounts::login(FakeAccount& account, const QString& deviceUuid, const QString& deviceName) {
    const QString token = QUuid::createUuid().toString(QUuid::Id128);
    sessions_.insert(token, {account.id, deviceUuid});
    auto it = std::find_if(account.devices.begin(), account.devices.end(),
                           [&](const FakeAccount::Device& d) { return d.uuid == deviceUuid; });
    if (it == account.devices.end()) {
        FakeAccount::Device device;
        device.id = nextDeviceId_++;
        device.uuid = deviceUuid;
        device.createdAt = nowText();
        account.devices.append(device);
        // Appending may move the list's storage, so the iterator is taken again.
        it = account.devices.end() - 1;
    }
    // A login without a name keeps the one the device already has.
    if (!deviceName.isEmpty())
        it->name = deviceName;
    it->lastLoginAt = nowText();
    return token;
}

std::optional<std::pair<FakeAccount*, QString>> FakeAccounts::session(const QString& token) const {
    const auto it = sessions_.constFind(token);
    if (it == sessions_.constEnd())
        return std::nullopt;
    FakeAccount* account = byId(it->first);
    // A token alone is not enough: once its device has left the account, the session no longer
    // counts.
    if (!account || !account->device(it->second))
        return std::nullopt;
    return std::make_pair(account, it->second);
}

// Ends the device's sessions along with its entry. The uuid is read again after the entry is
// erased, so it must not refer into account.devices. Sessions of another account with the same
// uuid stay.
void FakeAccounts::removeDevice(FakeAccount& account, const QString& uuid) {
    account.devices.removeIf([&](const FakeAccount::Device& d) { return d.uuid == uuid; });
    sessions_.removeIf(
        [&](const auto& entry) { return entry.value().first == account.id && entry.value().second == uuid; });
}

FakeReply FakeAccounts::issueToken(FakeAccount& account, const FakeRequest& request) {
    const json body = request.object();
    QString uuid = text(body, "deviceUuid");
    // The body's uuid wins; the header is the fallback.
    if (uuid.isEmpty())
        uuid = QString::fromUtf8(request.header("X-DEVICE-ID"));
    const QString token = login(account, uuid, text(body, "deviceName"));
    // login() has made sure that the device is listed. Model and version are overwritten even with
    // empty texts, whereas an empty platform keeps the old value.
    for (auto& device : account.devices) {
        if (device.uuid == uuid) {
            device.model = text(body, "deviceModel");
            device.version = text(body, "deviceVersion");
            if (const QString platform = text(body, "platform"); !platform.isEmpty())
                device.platform = platform;
        }
    }
    return FakeReply::ok(token.toStdString());
}

// The type must match as well, so a code sent for type 1 does not pass for type 3. Checking does
// not use the code up; the handlers remove it themselves.
bool FakeAccounts::checkCode(const QString& mobile, const QString& code, int type) const {
    const auto sent = smsCodes_.constFind(mobile);
    return sent != smsCodes_.constEnd() && !code.isEmpty() && sent->first == code && sent->second == type;
}

void FakeAccounts::install(FakeServer& server) {
    using Access = FakeServer::Access;

    server.route(
        QStringLiteral("post"), QStringLiteral("/app/sms/send"),
        [this](FakeRequest& request) {
            const QString mobile = text(request.object(), "mobile");
            if (mobile.size() < 5)
                return FakeReply::fail(400, badMobile);
            // Each code follows from the seed before it, so the same starting seed gives the same
            // sequence of codes.
            codeSeed_ = codeSeed_ * 1103515245u + 12345u;
            // The low eight bits are dropped because they vary least in such a generator; the rest
            // is cut to six digits and padded, so 42 becomes "000042".
            const QString code =
                QStringLiteral("%1").arg((codeSeed_ >> 8) % 1000000, 6, 10, QLatin1Char('0'));
            const json body = request.object();
            const auto type = body.find("type");
            // A new code replaces the number's earlier one, whatever its type. Without an integer
            // type it is stored as 0, which the login (1), the password reset (3) and the change
            // of number (4) do not accept.
            smsCodes_.insert(mobile,
                             {code, type != body.end() && type->is_number_integer() ? type->get<int>() : 0});
            // Called once the code is stored, so the callback can already use it.
            if (onSmsCode)
                onSmsCode(mobile, code);
            return FakeReply::ok();
        },
        Access::open);

    server.route(
        QStringLiteral("post"), QStringLiteral("/app/sms/verify"),
        [this](FakeRequest& request) {
            // A verified code stays valid: the step after the verification sends it again.
            const json body = request.object();
            const auto type = body.find("type");
            // Unlike sending, verifying insists on an integer type and does not fall back to 0.
            if (type == body.end() || !type->is_number_integer() ||
                !checkCode(text(body, "mobile"), text(body, "code"), type->get<int>()))
                return FakeReply::fail(400, wrongCode);
            return FakeReply::ok();
        },
        Access::open);

    server.route(
        QStringLiteral("post"), QStringLiteral("/app/auth/mobileLogin"),
        [this](FakeRequest& request) {
            const json body = request.object();
            const QString mobile = text(body, "mobile");
            if (!checkCode(mobile, text(body, "code"), 1))
                return FakeReply::fail(400, wrongCode);
            // The code is spent here, so a second login needs a new one.
            smsCodes_.remove(mobile);
            FakeAccount* account = byMobile(mobile);
            // A first login with an unknown number registers it, without a password.
            if (!account)
                account = &addAccount(mobile);
            return issueToken(*account, request);
        },
        Access::open);

    server.route(
        QStringLiteral("post"), QStringLiteral("/app/auth/pwdLogin"),
        [this](FakeRequest& request) {
            // Without this check a password sent as the number 123456 would be read as text and
            // match "123456".
            if (!hasTexts(request, {"mobile", "password"}))
                return FakeReply::fail(400, FakeServer::parameterError);
            const json body = request.object();
            FakeAccount* account = byMobile(text(body, "mobile"));
            // An account without a password cannot log in this way, even with an empty one. An
            // unknown number gets the same answer as a wrong password.
            if (!account || account->password.isEmpty() || account->password != text(body, "password"))
                return FakeReply::fail(400, wrongPassword);
            return issueToken(*account, request);
        },
        Access::open);

    server.route(
        QStringLiteral("post"), QStringLiteral("/app/auth/resetPwd"),
        [this](FakeRequest& request) {
            const json body = request.object();
            const QString mobile = text(body, "mobile");
            if (!checkCode(mobile, text(body, "code"), 3))
                return FakeReply::fail(400, wrongCode);
            FakeAccount* account = byMobile(mobile);
            if (!account)
                return FakeReply::fail(400, QStringLiteral("账号不存在"));
            const QString password = text(body, "password");
            // The code is removed only after this check, so a refused password can be followed by
            // another try with the same code.
            if (password.size() < 6)
                return FakeReply::fail(400, QStringLiteral("密码格式错误"));
            smsCodes_.remove(mobile);
            account->password = password;
            return FakeReply::ok();
        },
        Access::open);

    server.route(QStringLiteral("post"), QStringLiteral("/app/user/resetMobile"),
                 [this](FakeRequest& request) {
                     const json body = request.object();
                     const QString newMobile = text(body, "newMobile");
                     if (text(body, "mobile") != request.account->mobile)
                         return FakeReply::fail(400, QStringLiteral("原手机号码错误"));
                     // The code must have been sent to the new number, not to the present one.
                     if (!checkCode(newMobile, text(body, "code"), 4))
                         return FakeReply::fail(400, wrongCode);
                     // This also refuses the account's own present number, since the lookup finds
                     // the account itself.
                     if (byMobile(newMobile))
                         return FakeReply::fail(400, QStringLiteral("该手机号码已注册"));
                     smsCodes_.remove(newMobile);
                     // Sessions refer to the account by id, so tokens stay valid after the change.
                     request.account->mobile = newMobile;
                     return FakeReply::ok();
                 });

    server.route(QStringLiteral("get"), QStringLiteral("/app/user/info"),
                 [](FakeRequest& request) { return FakeReply::ok(request.account->userJson()); });

    server.route(QStringLiteral("post"), QStringLiteral("/app/user/info"), [](FakeRequest& request) {
        const json body = request.object();
        // Merges the body into the account: keys that are not sent keep their values, id and
        // mobile are ignored without an error, and other keys are stored as they come and returned
        // by userJson().
        for (auto it = body.begin(); it != body.end(); ++it) {
            if (it.key() == "nick")
                request.account->nick = text(body, "nick");
            else if (it.key() != "id" && it.key() != "mobile")
                request.account->profile[it.key()] = it.value();
        }
        return FakeReply::ok();
    });

    server.route(QStringLiteral("post"), QStringLiteral("/app/device/check"), [](FakeRequest& request) {
        // A valid token means the device is still on the account; removed devices never get here.
        for (auto& device : request.account->devices) {
            if (device.uuid == request.deviceUuid) {
                if (const QString name = text(request.object(), "deviceName"); !name.isEmpty())
                    device.name = name;
            }
        }
        return FakeReply::ok();
    });

    server.route(QStringLiteral("get"), QStringLiteral("/app/device/list"), [](FakeRequest& request) {
        json list = json::array();
        for (const auto& device : request.account->devices) {
            json entry = json::object();
            entry["id"] = device.id;
            entry["userId"] = request.account->id;
            entry["name"] = device.name.toStdString();
            entry["uuid"] = device.uuid.toStdString();
            entry["status"] = "1";
            entry["platform"] = device.platform.toStdString();
            entry["lastLoginAt"] = device.lastLoginAt.toStdString();
            entry["createdAt"] = device.createdAt.toStdString();
            // No separate time of update is kept, so the last login is given.
            entry["updatedAt"] = device.lastLoginAt.toStdString();
            list.push_back(std::move(entry));
        }
        return FakeReply::ok(std::move(list));
    });

    server.route(QStringLiteral("post"), QStringLiteral("/app/device/update"), [](FakeRequest& request) {
        const json body = request.object();
        const QString name = text(body, "deviceName");
        if (name.isEmpty())
            return FakeReply::fail(400, QStringLiteral("设备名称不能为空"));
        // Any device of the account can be renamed, not just the one making the request.
        for (auto& device : request.account->devices) {
            if (device.uuid == text(body, "deviceUuid")) {
                device.name = name;
                return FakeReply::ok();
            }
        }
        return FakeReply::fail(400, QStringLiteral("设备不存在"));
    });

    server.route(QStringLiteral("post"), QStringLiteral("/app/device/delete"), [this](FakeRequest& request) {
        const json body = request.object();
        const QString id = text(body, "id");
        for (const auto& device : request.account->devices) {
            // One matching field is enough, and the first match in list order is removed. The id
            // may come as a number or a text, because text() gives "12" for both.
            if (QString::number(device.id) == id || device.uuid == text(body, "uuid") ||
                device.uuid == text(body, "deviceUuid")) {
                const QString uuid = device.uuid; // removeDevice drops the entry we look at
                // Removing the requesting device itself ends its own session, so its token fails
                // from the next request on.
                removeDevice(*request.account, uuid);
                // Returning at once also leaves the loop, whose list has just been changed.
                return FakeReply::ok();
            }
        }
        return FakeReply::fail(400, QStringLiteral("设备不存在"));
    });
}

/*
 * Keeps the login session in memory and in two stores, and hands it to the HTTP client, the socket
 * and the database through callbacks that read it when called. A login saves the token, then
 * fetches the profile, and only then connects the socket. Changing the token and logging out first
 * wait for registered session work, so that work finishes under the session it began with. Methods
 * that suspend on a server request hold a weak pointer where they touch the object afterwards.
 */
#include "account/account.h"

#include "account/token_store.h"
#include "base/async.h"
#include "base/log_util.h"
#include "data/http/api.h"
#include "data/http/http.h"
#include "data/local/writer_db.h"
#include "data/socket/socket.h"
#include "entity/json_field.h"
#include "event/event_bus.h"
#include "event/events.h"
#include "settings/hive_util.h"

#include <QScopeGuard>

namespace {
using json = nlohmann::ordered_json;

std::optional<UserEntity> parseUser(const QString& text) {
    try {
        const json value = json::parse(text.toStdString());
        if (!value.is_object())
            return std::nullopt;
        return UserEntity::fromJson(value);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}
json deviceBody() {
    const Http::Identity id = Http::_getInstance().identity();
    json body = json::object();
    body["deviceName"] = id.deviceName.toStdString();
    body["deviceUuid"] = id.deviceUuid.toStdString();
    return body;
}
} // namespace

// The socket and database callbacks look the instance up when they run. None may run before this
// constructor returns, because the static in _getInstance() is still being initialised until then.
Account::Account(QObject* parent)
    : QObject(parent) {
    LogUtil::d(QStringLiteral("初始化Account"));
    Http::_getInstance().setSessionTokenSource([this] { return token.value_or(QString()); });
    Socket::Session session;
    session.isLogin = [] { return Account::_getInstance().isLogin(); };
    session.token = [] { return Account::_getInstance().token.value_or(QString()); };
    session.deviceUuid = [] { return Http::_getInstance().identity().deviceUuid; };
    session.checkDeviceStatus = [] { Account::_getInstance().requestDeviceCheck(); };
    Socket::_getInstance().setSession(std::move(session));
    WriterDB::setLoginStateProvider([] {
        const Account& account = Account::_getInstance();
        WriterLoginState state;
        state.isLogin = account.isLogin();
        if (account.user)
            state.userId = account.user->id;
        return state;
    });
}

Account& Account::_getInstance() {
    // Allocated once and never deleted, so the callbacks that reach it stay valid during static
    // destruction at exit.
    static Account* instance = new Account();
    return *instance;
}

void Account::setSocketActions(SocketActions actions) {
    socketActions_ = std::move(actions);
}

void Account::connectSocket() {
    if (socketActions_.connect)
        socketActions_.connect();
    else
        Socket::_getInstance().connectSocket();
}

void Account::closeSocket() {
    if (socketActions_.close)
        socketActions_.close();
    else
        Socket::_getInstance().closeSocket();
}

void Account::addSessionWork(QObject* owner, SessionWork awaitIdle) {
    // Entries whose owner has died are dropped at each registration, which keeps the list from
    // growing with them.
    sessionWork_.removeIf([](const auto& entry) { return entry.first.isNull(); });
    sessionWork_.append({QPointer<QObject>(owner), std::move(awaitIdle)});
}

QCoro::Task<> Account::awaitSessionWork() {
    // Iterates over a copy, because work may be registered while this is suspended; such late
    // entries are not waited for. The copy also keeps each closure alive while the coroutine it
    // started still uses its captures.
    const auto entries = sessionWork_;
    for (const auto& [owner, awaitIdle] : entries) {
        // Checked just before the call, since an owner may die during an earlier wait.
        if (!owner)
            continue;
        auto idle = awaitIdle();
        co_await std::move(idle);
    }
}

QCoro::Task<void> Account::loadCache() {
    const QString storedToken = co_await TokenStore::read();
    const QString userText = HiveUtil::getString(userKey);
    // Both are emptied first and set only together at the end, so a missing token, a missing
    // profile or an unreadable one all leave the session logged out.
    token.reset();
    user.reset();
    if (storedToken.isEmpty() || userText.isEmpty())
        co_return;
    const auto cached = parseUser(userText);
    if (!cached) {
        LogUtil::w(QStringLiteral("the cached user record is unreadable; starting logged out"));
        co_return;
    }
    token = storedToken;
    user = cached;
}

QCoro::Task<void> Account::saveToken(const QString& newToken) {
    if (newToken.isEmpty())
        co_return;
    // newToken is a reference used after this suspension, so the caller's string must live until
    // the task ends.
    co_await awaitSessionWork();
    token = newToken;
    co_await TokenStore::write(newToken);
}

void Account::_saveUser(const UserEntity& newUser) {
    // The profile in memory changes even when it cannot be written as JSON; the stored copy then
    // stays as it was.
    user = newUser;
    const JsonResult written = newUser.toJson();
    if (written.ok())
        HiveUtil::setString(userKey, jsonDumpText(written.json));
}

QCoro::Task<std::optional<QString>> Account::updateUserInfo(bool isLoginFlow) {
    // Right after a login isLogin() is still false, because no profile is held yet, so that flow
    // skips the check.
    if (!isLoginFlow && !isLogin())
        co_return notLoggedIn;
    QPointer<Account> self(this);
    const ResponseEntity reply = co_await Http::_getInstance().request(API::getUserInfo);
    if (!self)
        co_return reply.message;
    const bool readable = reply.status == 200 && reply.data && reply.data->is_object();
    if (!readable) {
        // Right after a login a token without a profile must not survive a restart as a
        // half-made session.
        if (isLoginFlow && !isLogin()) {
            token.reset();
            co_await TokenStore::remove();
        }
        // A 200 without a JSON object gets its own format message; other statuses pass on the
        // reply's message. A failed refresh of a complete session leaves token and profile in
        // place.
        co_return reply.status == 200 ? QStringLiteral("用户信息格式错误") : reply.message;
    }
    // The profile is saved before connecting, because the socket's isLogin callback is true only
    // once a profile with an id is held.
    _saveUser(UserEntity::fromJson(*reply.data));
    connectSocket();
    co_return std::nullopt;
}

QCoro::Task<std::optional<QString>> Account::checkDeviceStatus() {
    if (!isLogin())
        co_return notLoggedIn;
    HttpRequestArgs args;
    args.data = deviceBody();
    const ResponseEntity reply = co_await Http::_getInstance().request(API::checkDevice, std::move(args));
    if (reply.status == 200)
        co_return std::nullopt;
    co_return reply.message;
}

void Account::requestDeviceCheck() {
    if (deviceChecking_) {
        deviceCheckQueued_ = true;
        return;
    }
    fireAndForget(checkDeviceWhileAsked(), QStringLiteral("Account.checkDeviceStatus"));
}

QCoro::Task<void> Account::checkDeviceWhileAsked() {
    QPointer<Account> self(this);
    // Set before the first suspension, so a request made right after this call already sees a
    // check running.
    deviceChecking_ = true;
    auto done = qScopeGuard([self] {
        if (self)
            self->deviceChecking_ = false;
    });
    do {
        // Lowered before the check starts, so a request arriving during it raises the flag again.
        // Three requests during one check raise the same flag and cause one further round.
        self->deviceCheckQueued_ = false;
        auto check = self->checkDeviceStatus();
        co_await std::move(check);
    } while (self && self->deviceCheckQueued_);
}

QCoro::Task<void> Account::clear() {
    co_await awaitSessionWork();
    closeSocket();
    if (user && user->id) {
        try {
            // Done while token and user are still set, because the login state given to WriterDB
            // is computed from them.
            const Database database = co_await WriterDB::instance().onlineDB();
            co_await database.close();
        } catch (const std::exception& error) {
            // Logging out must not fail because the user's file could not be reached.
            LogUtil::w(QStringLiteral("closing the user's database at logout: %1")
                           .arg(QString::fromUtf8(error.what())));
        }
    }
    // The stored token goes first: if the program ends after this, loadCache() finds no token and
    // starts logged out even with the profile still stored.
    co_await TokenStore::remove();
    token.reset();
    HiveUtil::remove(userKey);
    user.reset();
}

#pragma once

#include "entity/user_entity.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>
#include <utility>

// The login session of the process: the bearer token and the user's profile. Logged in means a
// token and a profile with an id; a token alone (a login whose profile fetch failed) is not a
// login. The session survives restarts through the settings store ("user") and the token store.
class Account : public QObject {
    Q_OBJECT
public:
    std::optional<QString> token;
    std::optional<UserEntity> user;

    static Account& _getInstance();

    bool isExistsToken() const { return token && !token->isEmpty(); }
    bool isLogin() const { return isExistsToken() && user && user->id.has_value(); }

    // The cached session, read once at start-up before anything asks for the login state.
    QCoro::Task<void> loadCache();
    // Holds and stores a non-empty token; an empty one changes nothing.
    QCoro::Task<void> saveToken(const QString& newToken);
    // Refreshes the profile (then connects the realtime socket). Absent on success, else the
    // message to show. `isLogin` is true right after a login, when only the token is held.
    QCoro::Task<std::optional<QString>> updateUserInfo(bool isLogin = false);
    // Asks the server whether this device's login still stands. Absent when it does.
    QCoro::Task<std::optional<QString>> checkDeviceStatus();
    // A device check the server asked for, not awaited: while one runs, at most one more is queued
    // behind it, however often it is asked.
    void requestDeviceCheck();
    // Moves what was written while logged out into the user's store, then posts LoginSuccessEvent.
    QCoro::Task<void> mergeData();
    // Logout: closes the socket and forgets token and profile, stored copies included.
    QCoro::Task<void> clear();

    static inline const QString userKey = QStringLiteral("user");
    static inline const QString notLoggedIn = QStringLiteral("您还未登陆");

    // What the session does to the realtime socket; tests put recorders here. Empty functions
    // restore the process's socket.
    struct SocketActions {
        std::function<void()> connect;
        std::function<void()> close;
    };
    void setSocketActions(SocketActions actions);

    // Work that writes the user's file for the session (a sync run) registers how to wait for it;
    // a logout and a token change wait for all of it before the session changes. Entries go with
    // their owner.
    using SessionWork = std::function<QCoro::Task<>()>;
    void addSessionWork(QObject* owner, SessionWork awaitIdle);
    QCoro::Task<> awaitSessionWork();

private:
    explicit Account(QObject* parent = nullptr);
    void _saveUser(const UserEntity& newUser);
    void connectSocket();
    void closeSocket();
    QCoro::Task<void> checkDeviceWhileAsked();

    SocketActions socketActions_;
    bool deviceChecking_ = false;
    bool deviceCheckQueued_ = false;
    QList<std::pair<QPointer<QObject>, SessionWork>> sessionWork_;
};

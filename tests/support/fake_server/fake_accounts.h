#pragma once

#include "support/fake_server/fake_server.h"

#include <QHash>
#include <QString>

#include <deque>
#include <memory>
#include <typeindex>
#include <unordered_map>

// An account of the fake server. Modules keep their own per-user data in state<T>() (books and
// sequence numbers for sync, rooms, ...), so each module stays in its own files.
class FakeAccount {
public:
    struct Device {
        qint64 id = 0;
        QString uuid;
        QString name;
        QString model;
        QString version;
        QString platform = QStringLiteral("4");
        QString lastLoginAt;
        QString createdAt;
    };

    qint64 id = 0;
    QString mobile;
    QString password;
    QString nick;
    // Further profile keys the user record carries (avatar, gender, vip, ...), merged into the
    // user info reply.
    nlohmann::ordered_json profile = nlohmann::ordered_json::object();
    QList<Device> devices;

    nlohmann::ordered_json userJson() const;
    const Device* device(const QString& uuid) const;

    template <typename T>
    T& state() {
        auto& slot = states_[typeid(T)];
        if (!slot)
            slot = std::make_shared<T>();
        return *static_cast<T*>(slot.get());
    }

private:
    std::unordered_map<std::type_index, std::shared_ptr<void>> states_;
};

// Accounts, SMS codes, logins, the user record and the device list.
class FakeAccounts : public FakeServerModule {
public:
    void install(FakeServer& server) override;

    FakeAccount& addAccount(const QString& mobile, const QString& password = {}, const QString& nick = {});
    FakeAccount* byMobile(const QString& mobile) const;
    FakeAccount* byId(qint64 id) const;

    // Logs `account` in on a device as a login endpoint would, and returns the bearer token.
    QString login(FakeAccount& account, const QString& deviceUuid, const QString& deviceName = {});
    // The account and device of a live token.
    std::optional<std::pair<FakeAccount*, QString>> session(const QString& token) const;
    // Removes a device from its account: its tokens stop working (401).
    void removeDevice(FakeAccount& account, const QString& uuid);
    // Forgets every login, as a server restarted without its session store: every token given out
    // so far is answered with 401.
    void forgetSessions() { sessions_.clear(); }

    // The last code sent to a number (what a phone would receive) and the purpose it was sent for.
    QString smsCode(const QString& mobile) const { return smsCodes_.value(mobile).first; }
    int smsType(const QString& mobile) const { return smsCodes_.value(mobile).second; }
    // Whether `code` is the last code sent to `mobile` for the purpose `type`.
    bool checkCode(const QString& mobile, const QString& code, int type) const;
    // Called with every code sent, for people trying the studio by hand.
    std::function<void(const QString& mobile, const QString& code)> onSmsCode;

    static inline const QString wrongCode = QStringLiteral("验证码错误");
    static inline const QString wrongPassword = QStringLiteral("账号或密码错误");
    static inline const QString badMobile = QStringLiteral("请输入正确的手机号码");

private:
    FakeReply issueToken(FakeAccount& account, const FakeRequest& request);

    std::deque<std::unique_ptr<FakeAccount>> accounts_;
    QHash<QString, std::pair<qint64, QString>> sessions_; // token -> account id, device uuid
    QHash<QString, std::pair<QString, int>> smsCodes_;    // mobile -> code, purpose
    qint64 nextAccountId_ = 10001;
    qint64 nextDeviceId_ = 1;
    quint32 codeSeed_ = 246813;
};

#include "pages/main/logics/edit_account_logic.h"

#include "account/account.h"
#include "appearance/hud_util.h"
#include "base/async.h"
#include "data/http/api.h"
#include "pages/main/logics/content_request.h"
#include "pages/main/logics/login_logic.h"

#include <QPointer>

EditAccountLogic::EditAccountLogic(QObject* parent)
    : QObject(parent) {}

QCoro::Task<> EditAccountLogic::refreshOnOpen() {
    QPointer<EditAccountLogic> self(this);
    auto refresh = Account::_getInstance().updateUserInfo();
    co_await std::move(refresh);
    if (self)
        Q_EMIT self->changed();
}

void EditAccountLogic::setWebviewAvailable(bool available) {
    webviewAvailable_ = available;
    Q_EMIT changed();
}

bool EditAccountLogic::isQqBound() {
    const auto& user = Account::_getInstance().user;
    return user && user->openQQ.value_or(false);
}

bool EditAccountLogic::isWechatBound() {
    const auto& user = Account::_getInstance().user;
    return user && user->openWX.value_or(false);
}

QString EditAccountLogic::authName(const QString& authType) {
    if (authType == QLatin1String("1"))
        return QStringLiteral("QQ");
    if (authType == QLatin1String("2"))
        return QStringLiteral("微信");
    if (authType == QLatin1String("3"))
        return QStringLiteral("微博");
    if (authType == QLatin1String("4"))
        return QStringLiteral("苹果");
    return {};
}

QString EditAccountLogic::unbindQuestion(const QString& authType) {
    return QStringLiteral("是否解除") + authName(authType) + QStringLiteral("绑定，解除后可重新绑定");
}

void EditAccountLogic::onClickBind(bool qq) {
    const QString authType = qq ? QStringLiteral("1") : QStringLiteral("2");
    if (qq ? isQqBound() : isWechatBound()) {
        QPointer<EditAccountLogic> self(this);
        if (askUnbind)
            askUnbind(authType, [self, authType] {
                if (self)
                    fireAndForget(self->unbindThird(authType), QStringLiteral("解除绑定"));
            });
        return;
    }
    if (!webviewAvailable_) {
        if (showDownloadAlert)
            showDownloadAlert(qq);
        return;
    }
    QPointer<EditAccountLogic> self(this);
    LoginLogic::runThirdLogin(
        qq, [self, authType, qq](bool success, const QString& openId, const QString& unionId) {
            if (!success || openId.isEmpty() || unionId.isEmpty()) {
                HUDUtil::showToast(qq ? qqFailedToast : wechatFailedToast);
                return;
            }
            if (self)
                fireAndForget(self->bindThird(authType, openId, unionId), QStringLiteral("绑定"));
            else
                HUDUtil::dismiss();
        });
}

QCoro::Task<bool> EditAccountLogic::bindThird(QString authType, QString openId, QString unionId) {
    QPointer<EditAccountLogic> self(this);
    nlohmann::ordered_json body = nlohmann::ordered_json::object();
    body["authType"] = authType.toStdString();
    body["openId"] = openId.toStdString();
    body["unionId"] = unionId.toStdString();
    auto request = contentRequest(API::userBindThird, std::move(body));
    const auto data = co_await std::move(request);
    if (!data || !self)
        co_return false;
    auto after = self->afterChange();
    co_return co_await std::move(after);
}

QCoro::Task<bool> EditAccountLogic::unbindThird(QString authType) {
    QPointer<EditAccountLogic> self(this);
    nlohmann::ordered_json body = nlohmann::ordered_json::object();
    body["authType"] = authType.toStdString();
    auto request = contentRequest(API::userUnbindThird, std::move(body));
    const auto data = co_await std::move(request);
    if (!data || !self)
        co_return false;
    auto after = self->afterChange();
    co_return co_await std::move(after);
}

QCoro::Task<bool> EditAccountLogic::afterChange() {
    QPointer<EditAccountLogic> self(this);
    auto refresh = refreshUserAfterChange();
    if (!co_await std::move(refresh))
        co_return false;
    if (self)
        Q_EMIT self->changed();
    co_return true;
}

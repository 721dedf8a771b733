#include "pages/main/logics/login_logic.h"

#include "account/tencent_util.h"
#include "account/wechat_util.h"
#include "appearance/hud_util.h"
#include "base/async.h"
#include "base/log_util.h"
#include "data/http/http.h"
#include "platform/device_util.h"
#include "settings/hive_util.h"

#include <QPointer>

namespace {
using json = nlohmann::ordered_json;

struct ThirdLogins {
    LoginLogic::ThirdLogin qq;
    LoginLogic::ThirdLogin wechat;
    std::function<void()> webviewMissing;
};
ThirdLogins& thirdLogins() {
    static ThirdLogins logins;
    return logins;
}

// The device entries every login and bind request carries, after the request's own keys.
void appendDevice(json& body) {
    const json device = DeviceUtil::instance().deviceParameters();
    for (auto it = device.begin(); it != device.end(); ++it)
        body[it.key()] = it.value();
}

std::optional<QUrl> webSitePage(const QString& path) {
    const auto url = ThirdAuthUtil::callbackAddress(path);
    if (!url || (url->scheme() != QLatin1String("https") && url->scheme() != QLatin1String("http")))
        return std::nullopt;
    return url;
}
} // namespace

LoginLogic::LoginLogic(QObject* parent)
    : AccountFlowLogic(parent)
    , agreed_(HiveUtil::getBool(agreementKey)) {}

void LoginLogic::setMobile(const QString& text) {
    mobile_ = text;
    onTextChanged();
}

void LoginLogic::setPassword(const QString& text) {
    password_ = text;
    onTextChanged();
}

void LoginLogic::setCode(const QString& text) {
    code_ = text;
    onTextChanged();
}

void LoginLogic::setWebviewAvailable(bool available) {
    webviewAvailable_ = available;
    Q_EMIT changed();
}

void LoginLogic::onTextChanged() {
    const bool mobileOk = mobile_.size() == 11;
    confirmEnabled_ = passwordMode_ ? mobileOk && password_.size() >= 6 : mobileOk && code_.size() == 6;
    Q_EMIT changed();
}

void LoginLogic::switchMode() {
    passwordMode_ = !passwordMode_;
    onTextChanged();
}

void LoginLogic::togglePasswordHidden() {
    passwordHidden_ = !passwordHidden_;
    Q_EMIT changed();
}

void LoginLogic::toggleAgreement() {
    agreed_ = !agreed_;
    Q_EMIT changed();
    HiveUtil::setBool(agreementKey, agreed_);
}

void LoginLogic::onClickConfirm() {
    if (!confirmEnabled_)
        return;
    debounced(QStringLiteral("confirm"), [this] {
        if (!agreed_) {
            HUDUtil::showToast(agreementToast);
            return;
        }
        if (passwordMode_)
            fireAndForget(pwdLogin(), QStringLiteral("LoginLogic.pwdLogin"));
        else
            fireAndForget(mobileLogin(), QStringLiteral("LoginLogic.mobileLogin"));
    });
}

void LoginLogic::onClickGetCode() {
    fireAndForget(requestCode(mobile_, SmsVerifyType::login), QStringLiteral("LoginLogic.getCode"));
}

QCoro::Task<> LoginLogic::mobileLogin() {
    json body = json::object();
    body["mobile"] = mobile_.toStdString();
    body["code"] = code_.toStdString();
    appendDevice(body);
    return login(API::authMobileLogin, std::move(body));
}

QCoro::Task<> LoginLogic::pwdLogin() {
    json body = json::object();
    body["mobile"] = mobile_.toStdString();
    body["password"] = password_.toStdString();
    appendDevice(body);
    return login(API::authPwdLogin, std::move(body));
}

QCoro::Task<> LoginLogic::login(const API& api, json body) {
    HUDUtil::showLoading();
    QPointer<LoginLogic> self(this);
    auto reply = co_await send(api, std::move(body));
    if (!self || !reply)
        co_return;
    auto finish = finishLogin(std::move(*reply));
    co_await std::move(finish);
}

void LoginLogic::onClickQq() {
    debounced(QStringLiteral("qq"), [this] { thirdLogin(QStringLiteral("1")); });
}

void LoginLogic::onClickWechat() {
    debounced(QStringLiteral("wechat"), [this] { thirdLogin(QStringLiteral("2")); });
}

void LoginLogic::thirdLogin(const QString& authType) {
    if (!agreed_) {
        HUDUtil::showToast(agreementToast);
        return;
    }
    if (!webviewAvailable_) {
        if (thirdLogins().webviewMissing)
            thirdLogins().webviewMissing();
        return;
    }
    const bool qq = authType == QLatin1String("1");
    QPointer<LoginLogic> self(this);
    ThirdAuthCallback callback = [self, authType, qq](bool success, const QString& openId,
                                                      const QString& unionId) {
        const bool failed = !success || openId.isEmpty() || unionId.isEmpty();
        if (failed) {
            // Also ends the loading layer the exchange showed.
            HUDUtil::showToast(qq ? qqFailedToast : wechatFailedToast);
            return;
        }
        if (!self) {
            // The dialog was closed during the flow: nothing is left to log in with, but the loading
            // layer the exchange showed must not stay over the studio.
            LogUtil::i(QStringLiteral("第三方登录: 登录框已关闭，结果不再使用"));
            HUDUtil::dismiss();
            return;
        }
        fireAndForget(self->thirdLoginRequest(authType, openId, unionId),
                      QStringLiteral("LoginLogic.thirdLogin"));
    };
    runThirdLogin(qq, std::move(callback));
}

QCoro::Task<> LoginLogic::thirdLoginRequest(QString authType, QString openId, QString unionId) {
    json body = json::object();
    body["authType"] = authType.toStdString();
    body["openId"] = openId.toStdString();
    body["unionId"] = unionId.toStdString();
    appendDevice(body);
    const json map = body;
    QPointer<LoginLogic> self(this);
    auto reply = co_await send(API::authThirdLogin, std::move(body));
    if (!self || !reply)
        co_return;
    if (reply->data && reply->data->is_string() && !reply->data->get<std::string>().empty()) {
        auto finish = finishLogin(std::move(*reply));
        co_await std::move(finish);
        co_return;
    }
    // The QQ or WeChat account has no mobile number yet: bind one.
    HUDUtil::dismiss();
    auto close = view_->closeDialog();
    co_await std::move(close);
    AccountDialogRequest next;
    next.kind = AccountDialogRequest::Kind::smsVerify;
    next.type = SmsVerifyType::bindMobile;
    next.thirdLoginMap = map;
    AccountFlowHooks::open(next);
}

void LoginLogic::onClickForgotPassword() {
    fireAndForget(forgotPassword(), QStringLiteral("LoginLogic.forgotPassword"));
}

QCoro::Task<> LoginLogic::forgotPassword() {
    // This controller goes with its dialog: nothing of it is touched after the close.
    auto close = view_->closeDialog();
    co_await std::move(close);
    AccountDialogRequest next;
    next.kind = AccountDialogRequest::Kind::smsVerify;
    next.type = SmsVerifyType::resetPassword;
    AccountFlowHooks::open(next);
}

void LoginLogic::setThirdLogins(ThirdLogin qq, ThirdLogin wechat) {
    thirdLogins().qq = std::move(qq);
    thirdLogins().wechat = std::move(wechat);
}

void LoginLogic::runThirdLogin(bool qq, ThirdAuthCallback callback) {
    if (qq) {
        if (thirdLogins().qq)
            thirdLogins().qq(std::move(callback));
        else
            TencentUtil::instance().qqLogin(std::move(callback));
    } else {
        if (thirdLogins().wechat)
            thirdLogins().wechat(std::move(callback));
        else
            WechatUtil::instance().wechatLogin(std::move(callback));
    }
}

void LoginLogic::setWebviewMissingHandler(std::function<void()> handler) {
    thirdLogins().webviewMissing = std::move(handler);
}

std::optional<QUrl> LoginLogic::userAgreementUrl() {
    return webSitePage(QStringLiteral("/ys/useragreement.html"));
}

std::optional<QUrl> LoginLogic::privacyPolicyUrl() {
    return webSitePage(QStringLiteral("/ys/privacypolicy.html"));
}

/*
 * Holds the login form's input and turns taps into login requests. Every text or mode change runs
 * onTextChanged, which decides whether the confirm button is enabled. A password or SMS login goes
 * through login, a QQ or WeChat one through thirdLogin and thirdLoginRequest; both add the device
 * entries, call send and pass a successful reply to finishLogin. A third-party account without a
 * mobile number goes on to the SMS verification dialog instead. The agreement tick is loaded from
 * storage on construction and saved at each toggle.
 */
#include "pages/main/logics/login_logic.h"

#include "account/third_auth_util.h"
#include "appearance/hud_util.h"
#include "base/async.h"
#include "data/http/http.h"
#include "pages/main/logics/third_login_flow.h"
#include "platform/device_util.h"
#include "settings/hive_util.h"

#include <QPointer>

namespace {
using json = nlohmann::ordered_json;

// The device entries every login and bind request carries, after the request's own keys.
void appendDevice(json& body) {
    // Assigning by key overwrites a request key of the same name; new keys are appended, as
    // ordered_json keeps insertion order.
    const json device = DeviceUtil::instance().deviceParameters();
    for (auto it = device.begin(); it != device.end(); ++it)
        body[it.key()] = it.value();
}

// Yields a URL only for http or https; a missing address or another scheme gives nullopt, so
// callers must handle having no page to open.
std::optional<QUrl> webSitePage(const QString& path) {
    const auto url = ThirdAuthUtil::callbackAddress(path);
    if (!url || (url->scheme() != QLatin1String("https") && url->scheme() != QLatin1String("http")))
        return std::nullopt;
    return url;
}
} // namespace

LoginLogic::LoginLogic(std::shared_ptr<AccountFlowPresenter> presenter, QObject* parent)
    : AccountFlowLogic(std::move(presenter), parent)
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

// Checks lengths, not characters: the mobile needs exactly 11, a password at least 6, a code
// exactly 6. With 11 and a 5-character password the button stays disabled; one more character
// enables it.
void LoginLogic::onTextChanged() {
    const bool mobileOk = mobile_.size() == 11;
    confirmEnabled_ = passwordMode_ ? mobileOk && password_.size() >= 6 : mobileOk && code_.size() == 6;
    Q_EMIT changed();
}

void LoginLogic::switchMode() {
    passwordMode_ = !passwordMode_;
    // The same texts can pass in one mode and fail in the other, so the flag must be recomputed
    // here.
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

// An incomplete form returns before the debounce. The agreement, the mode and the secret are read
// inside the callback, so they are those of the moment it runs.
void LoginLogic::onClickConfirm() {
    if (!confirmEnabled_)
        return;
    debounced(QStringLiteral("confirm"), [this] {
        if (!agreed_) {
            HUDUtil::showToast(agreementToast);
            return;
        }
        if (passwordMode_)
            fireAndForget(login(API::authPwdLogin, "password", password_),
                          QStringLiteral("LoginLogic.pwdLogin"));
        else
            fireAndForget(login(API::authMobileLogin, "code", code_),
                          QStringLiteral("LoginLogic.mobileLogin"));
    });
}

void LoginLogic::onClickGetCode() {
    // The number is handed over as typed, whatever its length; confirmEnabled_ plays no part here.
    fireAndForget(requestCode(mobile_, SmsVerifyType::login), QStringLiteral("LoginLogic.getCode"));
}

// The secret is taken by value so the coroutine owns its copy. The number is read before the first
// co_await, so later typing doesn't alter the request.
QCoro::Task<> LoginLogic::login(const API& api, const char* secretKey, QString secret) {
    json body = json::object();
    body["mobile"] = mobile_.toStdString();
    body[secretKey] = secret.toStdString();
    appendDevice(body);
    HUDUtil::showLoading();
    QPointer<LoginLogic> self(this);
    auto reply = co_await send(api, std::move(body));
    // self comes first: finishLogin is a member and must not run on a destroyed dialog. Without a
    // reply there is nothing to finish.
    if (!self || !reply)
        co_return;
    auto finish = finishLogin(std::move(*reply));
    co_await std::move(finish);
}

void LoginLogic::onClickQq() {
    debounced(QStringLiteral("qq"), [this] { thirdLogin(true); });
}

void LoginLogic::onClickWechat() {
    debounced(QStringLiteral("wechat"), [this] { thirdLogin(false); });
}

// The agreement is checked before the runtime, so a user who hasn't ticked it sees that toast and
// not the download alert.
void LoginLogic::thirdLogin(bool qq) {
    if (!agreed_) {
        HUDUtil::showToast(agreementToast);
        return;
    }
    if (!webviewAvailable_) {
        presenter_->showWebviewMissing(ThirdLoginFlow::webviewMissingText);
        return;
    }
    const QString authType = ThirdLoginFlow::authType(qq);
    ThirdLoginFlow::start(qq, this, [this, authType](const QString& openId, const QString& unionId) {
        fireAndForget(thirdLoginRequest(authType, openId, unionId), QStringLiteral("LoginLogic.thirdLogin"));
    });
}

QCoro::Task<> LoginLogic::thirdLoginRequest(QString authType, QString openId, QString unionId) {
    json body = json::object();
    body["authType"] = authType.toStdString();
    body["openId"] = openId.toStdString();
    body["unionId"] = unionId.toStdString();
    appendDevice(body);
    // Copied before body is moved into send: the bind-mobile step below needs the same ids and
    // device entries.
    const json map = body;
    QPointer<LoginLogic> self(this);
    auto reply = co_await send(API::authThirdLogin, std::move(body));
    if (!self || !reply)
        co_return;
    // A non-empty string in data means the login is complete. Null, another type or "" falls
    // through to binding; the type is tested before get, which throws on a mismatch.
    if (reply->data && reply->data->is_string() && !reply->data->get<std::string>().empty()) {
        auto finish = finishLogin(std::move(*reply));
        co_await std::move(finish);
        co_return;
    }
    // The QQ or WeChat account has no mobile number yet: bind one.
    HUDUtil::dismiss();
    // The map hands the third-party identity to the verification dialog; without it the number
    // couldn't be tied to that account.
    auto open = closeThenOpen(AccountDialogRequest::smsVerify(SmsVerifyType::bindMobile, map));
    co_await std::move(open);
}

void LoginLogic::onClickForgotPassword() {
    // Carries no map, unlike the bind-mobile case: there is no third-party identity to pass on.
    fireAndForget(closeThenOpen(AccountDialogRequest::smsVerify(SmsVerifyType::resetPassword)),
                  QStringLiteral("LoginLogic.forgotPassword"));
}

std::optional<QUrl> LoginLogic::userAgreementUrl() {
    return webSitePage(QStringLiteral("/ys/useragreement.html"));
}

std::optional<QUrl> LoginLogic::privacyPolicyUrl() {
    return webSitePage(QStringLiteral("/ys/privacypolicy.html"));
}

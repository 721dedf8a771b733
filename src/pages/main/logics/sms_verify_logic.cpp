/*
 * Checks an SMS code for a mobile number and then continues according to type_. The constructor
 * chooses the number and whether it can be edited; the setters keep confirmEnabled_ current for
 * onClickConfirm(). verify() sends the code and, on success, hands the number and code to
 * verifySuccess(), which finishes a third-party login, removes the app lock, or closes this dialog
 * and opens the next one.
 */
#include "pages/main/logics/sms_verify_logic.h"

#include "account/account.h"
#include "account/app_lock.h"
#include "appearance/hud_util.h"
#include "base/async.h"
#include "base/log_util.h"
#include "data/http/http.h"

#include <QPointer>

namespace {
using json = nlohmann::ordered_json;
}

SmsVerifyLogic::SmsVerifyLogic(std::shared_ptr<AccountFlowPresenter> presenter, int type, json thirdLoginMap,
                               QObject* parent)
    : AccountFlowLogic(std::move(presenter), parent)
    , type_(type)
    , thirdLoginMap_(std::move(thirdLoginMap)) {
    const Account& account = Account::_getInstance();
    // The lock's owner comes first, even when another account is logged in, because the lock
    // belongs to the number it was set under. Without a recorded owner the logged-in account's
    // number is used, and without a login the field starts empty and editable.
    if (type_ == SmsVerifyType::removeAppLock && !AppLock::ownerMobile().isEmpty()) {
        mobile_ = AppLock::ownerMobile();
        mobileEditable_ = false;
    } else if (account.isLogin()) {
        mobile_ = account.user->mobile.value_or(QString());
        mobileEditable_ = false;
    }
}

QString SmsVerifyLogic::title() const {
    switch (type_) {
    case SmsVerifyType::bindMobile:
        return QStringLiteral("绑定手机");
    case SmsVerifyType::resetPassword:
    case SmsVerifyType::changeMobile:
        return QStringLiteral("安全验证");
    case SmsVerifyType::deleteAccount:
        return QStringLiteral("注销账号");
    case SmsVerifyType::removeAppLock:
        return QStringLiteral("移除应用锁");
    default:
        return {};
    }
}

QString SmsVerifyLogic::subtitle() const {
    switch (type_) {
    case SmsVerifyType::bindMobile:
        return QStringLiteral("验证您的手机号码，完成注册");
    case SmsVerifyType::resetPassword:
        return QStringLiteral("验证您的手机号码，重置密码");
    case SmsVerifyType::changeMobile:
        return QStringLiteral("验证您的手机号码，修改手机号码");
    case SmsVerifyType::deleteAccount:
        return QStringLiteral("验证您的手机号码，注销账号");
    case SmsVerifyType::removeAppLock:
        return QStringLiteral("验证您的手机号码，移除应用锁");
    default:
        return {};
    }
}

void SmsVerifyLogic::setMobile(const QString& text) {
    // A number fixed by the constructor must not be replaced by text coming from the input field.
    if (!mobileEditable_)
        return;
    mobile_ = text;
    onTextChanged();
}

void SmsVerifyLogic::setCode(const QString& text) {
    code_ = text;
    onTextChanged();
}

void SmsVerifyLogic::onTextChanged() {
    // confirmEnabled_ starts false, which also fits a prefilled number: the code is still empty,
    // so the button cannot be enabled before setCode() runs.
    confirmEnabled_ = mobile_.size() == 11 && code_.size() == 6;
    Q_EMIT changed();
}

void SmsVerifyLogic::onClickGetCode() {
    fireAndForget(requestCode(mobile_, type_), QStringLiteral("SmsVerifyLogic.getCode"));
}

void SmsVerifyLogic::onClickConfirm() {
    if (!confirmEnabled_)
        return;
    debounced(QStringLiteral("confirm"),
              [this] { fireAndForget(verify(), QStringLiteral("SmsVerifyLogic.verify")); });
}

QCoro::Task<> SmsVerifyLogic::verify() {
    // The fields can still be edited during the request. The copies make sure the next step gets
    // the very pair that the server accepted.
    const QString mobile = mobile_;
    const QString code = code_;
    HUDUtil::showLoading();
    json body = json::object();
    body["mobile"] = mobile.toStdString();
    body["code"] = code.toStdString();
    body["type"] = type_;
    QPointer<SmsVerifyLogic> self(this);
    const auto reply = co_await send(API::smsVerify, std::move(body));
    if (!self || !reply)
        co_return;
    // The loading layer ends before the next step starts; bindMobile() shows it again for its own
    // request.
    HUDUtil::dismiss();
    auto next = verifySuccess(mobile, code);
    co_await std::move(next);
}

// Each purpose hands on only what its next step needs. Binding and lock removal finish inside
// their cases, while the other three fill `next` and share the closeThenOpen() at the end.
QCoro::Task<> SmsVerifyLogic::verifySuccess(QString mobile, QString code) {
    AccountDialogRequest next;
    switch (type_) {
    case SmsVerifyType::bindMobile: {
        auto bind = bindMobile(std::move(mobile), std::move(code));
        co_await std::move(bind);
        co_return;
    }
    case SmsVerifyType::resetPassword:
        next.kind = AccountDialogRequest::Kind::resetPwd;
        next.mobile = mobile;
        // The code travels along because the password request sends it again with the number.
        next.code = code;
        break;
    case SmsVerifyType::changeMobile:
        next.kind = AccountDialogRequest::Kind::resetMobile;
        // Only the current number is passed on: the next step asks for a separate code, sent to
        // the new number.
        next.mobile = mobile;
        break;
    case SmsVerifyType::deleteAccount:
        next.kind = AccountDialogRequest::Kind::deleteAccount;
        break;
    case SmsVerifyType::removeAppLock: {
        // The field is locked to the owner's number; this guards against a record that changed
        // while the dialog was open.
        const QString owner = AppLock::ownerMobile();
        if (!owner.isEmpty() && owner != mobile) {
            HUDUtil::showToast(QStringLiteral("请使用设置应用锁时登录的手机号码"));
            co_return;
        }
        // Closing the dialog may destroy this object, so the presenter is held locally and no
        // member is used after the wait.
        const auto presenter = presenter_;
        auto close = view_->closeDialog();
        co_await std::move(close);
        // A failed removal is only logged; the navigation is reset either way.
        if (!AppLock::clear())
            LogUtil::w(QStringLiteral("the app lock could not be removed"));
        presenter->resetNavigation();
        co_return;
    }
    default:
        co_return;
    }
    auto open = closeThenOpen(std::move(next));
    co_await std::move(open);
}

QCoro::Task<> SmsVerifyLogic::bindMobile(QString mobile, QString code) {
    json body = json::object();
    body["mobile"] = mobile.toStdString();
    body["code"] = code.toStdString();
    // Entries of the login request are copied last, so one with the same key would replace the
    // number or code set above. A value that is not an object, such as a null one, adds nothing.
    if (thirdLoginMap_.is_object())
        for (auto it = thirdLoginMap_.begin(); it != thirdLoginMap_.end(); ++it)
            body[it.key()] = it.value();
    HUDUtil::showLoading();
    QPointer<SmsVerifyLogic> self(this);
    // Not const, so that the reply can be moved into finishLogin() below.
    auto reply = co_await send(API::authBindMobile, std::move(body));
    if (!self || !reply)
        co_return;
    auto finish = finishLogin(std::move(*reply));
    co_await std::move(finish);
}

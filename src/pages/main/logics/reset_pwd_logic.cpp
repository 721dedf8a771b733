/*
 * Sends a new password together with the number and code from the step before, then closes the
 * dialog. setPassword() decides whether onClickConfirm() may start resetPassword(), which shows
 * the toast, closes the dialog and, if nobody is logged in, opens the login dialog.
 */
#include "pages/main/logics/reset_pwd_logic.h"

#include "account/account.h"
#include "appearance/hud_util.h"
#include "base/async.h"
#include "data/http/http.h"

#include <QPointer>

ResetPwdLogic::ResetPwdLogic(std::shared_ptr<AccountFlowPresenter> presenter, QString mobile, QString code,
                             QObject* parent)
    : AccountFlowLogic(std::move(presenter), parent)
    , mobile_(std::move(mobile))
    , code_(std::move(code)) {}

void ResetPwdLogic::setPassword(const QString& text) {
    password_ = text;
    confirmEnabled_ = password_.size() >= 6;
    Q_EMIT changed();
}

void ResetPwdLogic::togglePasswordHidden() {
    passwordHidden_ = !passwordHidden_;
    Q_EMIT changed();
}

void ResetPwdLogic::onClickConfirm() {
    if (!confirmEnabled_)
        return;
    debounced(QStringLiteral("confirm"),
              [this] { fireAndForget(resetPassword(), QStringLiteral("ResetPwdLogic.reset")); });
}

QCoro::Task<> ResetPwdLogic::resetPassword() {
    HUDUtil::showLoading();
    nlohmann::ordered_json body = nlohmann::ordered_json::object();
    body["mobile"] = mobile_.toStdString();
    body["code"] = code_.toStdString();
    body["password"] = password_.toStdString();
    QPointer<ResetPwdLogic> self(this);
    const auto reply = co_await send(API::authResetPwd, std::move(body));
    if (!self || !reply)
        co_return;
    auto toast = view_->showToastUntilGone(doneToast);
    co_await std::move(toast);
    // Tested a second time, because the dialog can also go away while the toast is showing, and
    // view_ is a member.
    if (!self)
        co_return;
    // Copied out first: closing the dialog may destroy this object, and the presenter is still
    // needed to open the login.
    const auto presenter = presenter_;
    auto close = view_->closeDialog();
    co_await std::move(close);
    // A user who reset the password while logged in stays logged in and gets no login dialog.
    if (!Account::_getInstance().isLogin()) {
        AccountDialogRequest next;
        next.kind = AccountDialogRequest::Kind::login;
        presenter->openAccountDialog(next);
    }
}

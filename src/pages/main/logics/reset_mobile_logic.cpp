/*
 * Changes the account's mobile number and, once the server accepts, takes the user out of the
 * session. The setters keep confirmEnabled_ current, and it gates onClickConfirm(), which starts
 * resetMobile(). After the toast that coroutine works in a fixed order: app lock, navigation,
 * account, then the logout event. From there on it uses local copies only, because the dialog may
 * be gone.
 */
#include "pages/main/logics/reset_mobile_logic.h"

#include "account/account.h"
#include "account/app_lock.h"
#include "appearance/hud_util.h"
#include "base/async.h"
#include "data/http/http.h"
#include "event/event_bus.h"
#include "event/events.h"

#include <QPointer>

ResetMobileLogic::ResetMobileLogic(std::shared_ptr<AccountFlowPresenter> presenter, QString currentMobile,
                                   QObject* parent)
    : AccountFlowLogic(std::move(presenter), parent)
    , currentMobile_(std::move(currentMobile)) {}

void ResetMobileLogic::setNewMobile(const QString& text) {
    newMobile_ = text;
    onTextChanged();
}

void ResetMobileLogic::setCode(const QString& text) {
    code_ = text;
    onTextChanged();
}

void ResetMobileLogic::onTextChanged() {
    // Only the lengths count here: 11 characters for the number and 6 for the code.
    confirmEnabled_ = newMobile_.size() == 11 && code_.size() == 6;
    Q_EMIT changed();
}

void ResetMobileLogic::onClickGetCode() {
    fireAndForget(requestCode(newMobile_, SmsVerifyType::changeMobile),
                  QStringLiteral("ResetMobileLogic.getCode"));
}

void ResetMobileLogic::onClickConfirm() {
    if (!confirmEnabled_)
        return;
    debounced(QStringLiteral("confirm"),
              [this] { fireAndForget(resetMobile(), QStringLiteral("ResetMobileLogic.reset")); });
}

QCoro::Task<> ResetMobileLogic::resetMobile() {
    // Copied before the first wait, as is the presenter below: all three are used after the toast,
    // when this object may no longer exist.
    const QString current = currentMobile_;
    const QString newMobile = newMobile_;
    HUDUtil::showLoading();
    nlohmann::ordered_json body = nlohmann::ordered_json::object();
    body["mobile"] = current.toStdString();
    body["newMobile"] = newMobile.toStdString();
    body["code"] = code_.toStdString();
    const auto presenter = presenter_;
    QPointer<ResetMobileLogic> self(this);
    const auto reply = co_await send(API::resetMobile, std::move(body));
    // A failed request ends here, before the app lock or the account has been touched.
    if (!self || !reply)
        co_return;
    auto toast = view_->showToastUntilGone(doneToast);
    co_await std::move(toast);
    // An app lock bound to the old number follows the account to the new one, so that its SMS
    // removal still reaches the user.
    if (!current.isEmpty() && AppLock::ownerMobile() == current)
        AppLock::rebind(newMobile);
    // The dialog is not closed here: it leaves with the main window it was opened over.
    presenter->resetNavigation();
    // The event is fired only after clear() has completed, so its listeners run after the account
    // was cleared.
    co_await Account::_getInstance().clear();
    eventBus().fire(LogoutSuccessEvent{});
}

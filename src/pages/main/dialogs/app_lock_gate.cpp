/*
 * Asks for the stored gesture pattern and runs the caller's continuation once it is right, or at
 * once when no pattern is set. A flag shared by the whole process limits the start-up check to one
 * run.
 */
#include "pages/main/dialogs/app_lock_gate.h"

#include "account/app_lock.h"
#include "pages/main/dialogs/account_dialog_presenter.h"
#include "widget/gesture_password_dialog.h"

namespace {
bool& pending() {
    static bool check = true;
    return check;
}
} // namespace

bool AppLockGate::checkOnce(OverlayHost& host, std::shared_ptr<AccountFlowPresenter> presenter,
                            std::function<void()> onVerified) {
    if (!pending())
        return false;
    // Cleared before verify(), which may run `onVerified` straight away; a nested checkOnce from
    // there then returns false.
    pending() = false;
    return verify(host, std::move(presenter), std::move(onVerified));
}

bool AppLockGate::verify(OverlayHost& host, std::shared_ptr<AccountFlowPresenter> presenter,
                         std::function<void()> onVerified) {
    if (!AppLock::isSet()) {
        if (onVerified)
            onVerified();
        return false;
    }
    GesturePasswordDialog dialog;
    dialog.isVerify = true;
    dialog.onVerified = std::move(onVerified);
    const auto flow = AccountDialogPresenter::orStandalone(std::move(presenter), host);
    // The callbacks share ownership of the presenter, which keeps one made just above alive while
    // the dialog holds them.
    dialog.onForgotPassword = [flow] {
        flow->openAccountDialog(AccountDialogRequest::smsVerify(SmsVerifyType::removeAppLock));
    };
    dialog.onTooManyWrong = [flow] { flow->closeAfterWrongPatterns(); };
    return dialog.show(host) != 0;
}

void AppLockGate::resetForTests() {
    pending() = true;
}

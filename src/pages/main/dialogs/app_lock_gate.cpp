#include "pages/main/dialogs/app_lock_gate.h"

#include "account/app_lock.h"
#include "pages/main/dialogs/sms_verify_dialog.h"
#include "pages/main/logics/account_flow_logic.h"
#include "widget/gesture_password_dialog.h"

namespace {
bool& pending() {
    static bool check = true;
    return check;
}
} // namespace

bool AppLockGate::checkOnce(std::function<void()> onVerified) {
    if (!pending())
        return false;
    pending() = false;
    return verify(std::move(onVerified));
}

bool AppLockGate::verify(std::function<void()> onVerified) {
    if (!AppLock::isSet()) {
        if (onVerified)
            onVerified();
        return false;
    }
    GesturePasswordDialog dialog;
    dialog.isVerify = true;
    dialog.onVerified = std::move(onVerified);
    dialog.onForgotPassword = [] { SmsVerifyDialog{SmsVerifyType::removeAppLock, {}}.show(); };
    return dialog.show() != 0;
}

void AppLockGate::resetForTests() {
    pending() = true;
}

/*
 * Turns each account dialog request of the flow logic into the matching dialog and shows it on a
 * single overlay. The dialogs receive a shared pointer to this same presenter, so a verification
 * that leads to a second dialog still uses the same navigation and closing callbacks. The overlay
 * is held weakly: once it is gone, requests and alerts do nothing, while closing still quits the
 * application. Both callbacks are optional, and each has a fallback here.
 */
#include "pages/main/dialogs/account_dialog_presenter.h"

#include "base/log_util.h"
#include "pages/main/dialogs/app_lock_gate.h"
#include "pages/main/dialogs/delete_account_dialog.h"
#include "pages/main/dialogs/edit_account_dialog.h"
#include "pages/main/dialogs/login_dialog.h"
#include "pages/main/dialogs/reset_mobile_dialog.h"
#include "pages/main/dialogs/reset_pwd_dialog.h"
#include "pages/main/dialogs/sms_verify_dialog.h"
#include "pages/main/logics/third_login_flow.h"
#include "platform/url_opener.h"
#include "widget/custom_alert_dialog.h"
#include "widget/overlay/overlay_host.h"

#include <QCoreApplication>

AccountDialogPresenter::AccountDialogPresenter(OverlayHost* host, std::function<void()> resetNavigation,
                                               std::function<void()> closeWindow)
    : host_(host)
    , resetNavigation_(std::move(resetNavigation))
    , closeWindow_(std::move(closeWindow)) {}

std::shared_ptr<AccountDialogPresenter> AccountDialogPresenter::create(OverlayHost* host,
                                                                       std::function<void()> resetNavigation,
                                                                       std::function<void()> closeWindow) {
    // The constructor is private, which std::make_shared cannot reach, hence the explicit new. The
    // object must be owned by a shared_ptr from the start, because shared_from_this depends on it.
    return std::shared_ptr<AccountDialogPresenter>(
        new AccountDialogPresenter(host, std::move(resetNavigation), std::move(closeWindow)));
}

std::shared_ptr<AccountFlowPresenter>
AccountDialogPresenter::orStandalone(std::shared_ptr<AccountFlowPresenter> presenter, OverlayHost& host) {
    if (presenter)
        return presenter;
    // Made without callbacks, so its navigation reset closes the dialogs one by one and its
    // closing quits the application.
    return create(&host);
}

void AccountDialogPresenter::openAccountDialog(const AccountDialogRequest& request) {
    if (!host_)
        return;
    OverlayHost& host = *host_;
    auto self = shared_from_this();
    switch (request.kind) {
    case AccountDialogRequest::Kind::login:
        LoginDialog{self}.show(host);
        break;
    case AccountDialogRequest::Kind::smsVerify:
        SmsVerifyDialog{request.type, request.thirdLoginMap, self}.show(host);
        break;
    case AccountDialogRequest::Kind::resetPwd:
        ResetPwdDialog{request.mobile, request.code, self}.show(host);
        break;
    case AccountDialogRequest::Kind::resetMobile:
        ResetMobileDialog{request.mobile, self}.show(host);
        break;
    case AccountDialogRequest::Kind::deleteAccount:
        DeleteAccountDialog{self}.show(host);
        break;
    case AccountDialogRequest::Kind::editAccount:
        EditAccountDialog{self}.show(host);
        break;
    }
}

void AccountDialogPresenter::resetNavigation() {
    if (resetNavigation_) {
        resetNavigation_();
        return;
    }
    OverlayHost* host = host_;
    if (!host)
        return;
    // Closes from the top down. With B over A it closes B, finds A on top, closes A, and ends when
    // no dialog content is left.
    while (QWidget* top = host->topDialogContent()) {
        const auto id = host->entryOf(top);
        // An id of 0 means there is no entry to close, so the loop has to stop here.
        if (!id)
            break;
        host->closeEntry(id);
        // If the same content is still on top after the close, another round would change nothing
        // and the loop would never end.
        if (host->topDialogContent() == top)
            break;
    }
}

void AccountDialogPresenter::showWebviewMissing(const QString& content) {
    CustomAlertDialog alert;
    alert.title = QStringLiteral("缺少系统组件");
    alert.content = content;
    alert.confirmText = QStringLiteral("立即下载");
    alert.confirmCallback = [] { UrlOpener::instance().open(ThirdLoginFlow::webviewDownloadUrl); };
    if (host_)
        alert.show(*host_);
}

void AccountDialogPresenter::verifyAppLock(std::function<void()> onVerified) {
    // Without an overlay no pattern can be asked for, so `onVerified` is dropped and not run.
    if (host_)
        AppLockGate::verify(*host_, shared_from_this(), std::move(onVerified));
}

void AccountDialogPresenter::closeAfterWrongPatterns() {
    if (closeWindow_) {
        closeWindow_();
        return;
    }
    LogUtil::w(QStringLiteral("app lock: five wrong patterns, closing"));
    // quit() only asks the event loop to end, so the window is hidden first and its content
    // disappears before the shutdown.
    if (host_)
        host_->window()->hide();
    QCoreApplication::quit();
}

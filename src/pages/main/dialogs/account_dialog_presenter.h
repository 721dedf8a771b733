#pragma once

#include "pages/main/logics/account_flow_presenter.h"

#include <QPointer>

#include <functional>
#include <memory>

class OverlayHost;

// The account dialogs as the studio shows them. Every dialog it opens gets this presenter, so that
// a flow that goes from one dialog to the next keeps the window's navigation reset.
class AccountDialogPresenter : public AccountFlowPresenter,
                               public std::enable_shared_from_this<AccountDialogPresenter> {
public:
    // `host`: the window's overlay, where every account dialog of the flow shows (null: none).
    // `resetNavigation`: the window's own reset. Without one a reset takes away every dialog over
    // the page, as the window's reset would.
    // `closeWindow`: what ends the program after the fifth wrong app-lock pattern; without one the
    // window is hidden and the application quits.
    static std::shared_ptr<AccountDialogPresenter> create(OverlayHost* host,
                                                          std::function<void()> resetNavigation = {},
                                                          std::function<void()> closeWindow = {});
    // `presenter`, or, for a dialog opened on its own on `host`, one there without the window's
    // reset.
    static std::shared_ptr<AccountFlowPresenter> orStandalone(std::shared_ptr<AccountFlowPresenter> presenter,
                                                              OverlayHost& host);

    void openAccountDialog(const AccountDialogRequest& request) override;
    void resetNavigation() override;
    void showWebviewMissing(const QString& content) override;
    void verifyAppLock(std::function<void()> onVerified) override;
    void closeAfterWrongPatterns() override;

private:
    AccountDialogPresenter(OverlayHost* host, std::function<void()> resetNavigation,
                           std::function<void()> closeWindow);

    QPointer<OverlayHost> host_;
    std::function<void()> resetNavigation_;
    std::function<void()> closeWindow_;
};

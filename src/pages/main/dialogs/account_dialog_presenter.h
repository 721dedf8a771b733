#pragma once

#include "pages/main/logics/account_flow_presenter.h"

#include <functional>
#include <memory>

// The account dialogs as the studio shows them. Every dialog it opens gets this presenter, so that
// a flow that goes from one dialog to the next keeps the window's navigation reset.
class AccountDialogPresenter : public AccountFlowPresenter,
                               public std::enable_shared_from_this<AccountDialogPresenter> {
public:
    // `resetNavigation`: the window's own reset. Without one a reset takes away every dialog over
    // the page, as the window's reset would.
    // `closeWindow`: what ends the program after the fifth wrong app-lock pattern; without one the
    // window is hidden and the application quits.
    static std::shared_ptr<AccountDialogPresenter> create(std::function<void()> resetNavigation = {},
                                                          std::function<void()> closeWindow = {});
    // `presenter`, or, for a dialog opened on its own, one without the window's reset.
    static std::shared_ptr<AccountFlowPresenter>
    orStandalone(std::shared_ptr<AccountFlowPresenter> presenter);

    void openAccountDialog(const AccountDialogRequest& request) override;
    void resetNavigation() override;
    void showWebviewMissing(const QString& content) override;
    void verifyAppLock(std::function<void()> onVerified) override;
    void closeAfterWrongPatterns() override;

private:
    AccountDialogPresenter(std::function<void()> resetNavigation, std::function<void()> closeWindow);

    std::function<void()> resetNavigation_;
    std::function<void()> closeWindow_;
};

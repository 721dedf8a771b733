/*
 * Opens the side bar's two dialogs on the presenter's current host, and does nothing while there
 * is none.
 */
#include "pages/main/dialogs/main_side_bar_presenter.h"

#include "pages/main/dialogs/qq_group_dialog.h"
#include "pages/main/dialogs/user_info_dialog.h"
#include "pages/main/logics/account_flow_presenter.h"

void MainSideBarPresenter::openWritersGroup() {
    if (OverlayHost* on = host())
        QQGroupDialog{}.show(*on);
}

void MainSideBarPresenter::openUserMenu(QWidget* anchor, std::shared_ptr<AccountFlowPresenter> accounts) {
    // lock() yields null if no shared pointer owns this object, where shared_from_this() would
    // throw.
    if (OverlayHost* on = host())
        UserInfoDialog{anchor, std::move(accounts), weak_from_this().lock()}.show(*on);
}

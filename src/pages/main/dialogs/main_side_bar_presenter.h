#pragma once

#include "logic/main_page_presenter.h"

#include <memory>

class AccountFlowPresenter;
class QWidget;

// The main page's presenter with the dialogs of the page's own side bar: the writers' group and
// the user menu. The dialogs of the other screens open only in the studio's, which derives from
// this one; a test derives from it to record those.
class MainSideBarPresenter : public MainPagePresenter,
                             public std::enable_shared_from_this<MainSideBarPresenter> {
public:
    using MainPagePresenter::MainPagePresenter;

    // "作家交流群".
    virtual void openWritersGroup();
    // The user menu under `anchor`; its account row goes on through `accounts`, its other rows
    // through this presenter while a shared pointer holds it.
    virtual void openUserMenu(QWidget* anchor, std::shared_ptr<AccountFlowPresenter> accounts);
};

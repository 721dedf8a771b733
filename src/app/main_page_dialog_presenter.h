#pragma once

#include "pages/main/dialogs/main_side_bar_presenter.h"

#include <memory>

class AccountFlowPresenter;

// The main window's dialogs as the studio shows them. The settings it opens get this presenter,
// so that their update check offers the download on the same window.
class MainPageDialogPresenter : public MainSideBarPresenter {
public:
    // `accounts`: where the login goes on (its next dialogs, the window's reset). Without one the
    // login dialog keeps a presenter of its own.
    // `host`: the window's overlay.
    static std::shared_ptr<MainPageDialogPresenter>
    create(OverlayHost& host, std::shared_ptr<AccountFlowPresenter> accounts = {});

    void openLogin() override;
    void openSettings() override;
    void openNotices() override;
    void openHelp(int tab) override;
    void openTasks() override;
    void openEditUser() override;
    void openRoom() override;
    void offerUpgrade(const VersionUpgradeEntity& version) override;
    void showPopup(const PopupEntity& popup) override;
    void askCloseWithDirty(std::function<void()> closeNow, std::function<void()> sync) override;

private:
    MainPageDialogPresenter(OverlayHost& host, std::shared_ptr<AccountFlowPresenter> accounts);

    std::shared_ptr<AccountFlowPresenter> accounts_;
};

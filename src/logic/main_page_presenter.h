#pragma once

#include "entity/popup_entity.h"
#include "entity/version_upgrade_entity.h"

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>

class OverlayHost;

// What the main window and the screens it builds (the side bar, the user menu, the room lobby,
// the settings) ask of the views around them. The application gives the main page one where it
// builds it; the page hands it on, by constructor, to what it builds. Tests hand in a recording one.
class MainPagePresenter {
public:
    // `host`: the window's overlay, which outlives the window's pages; null opens nothing.
    explicit MainPagePresenter(OverlayHost* host = nullptr)
        : host_(host) {}
    virtual ~MainPagePresenter() = default;

    // Where the main window's dialogs and pop-ups show: the window's overlay, null without one.
    OverlayHost* host() const { return host_; }

    virtual void openLogin() = 0;
    virtual void openSettings() = 0;
    virtual void openNotices() = 0;
    // The help centre on its tab `tab`.
    virtual void openHelp(int tab) = 0;
    // The points centre.
    virtual void openTasks() = 0;
    // The profile of the signed-in user.
    virtual void openEditUser() = 0;
    // The window of the joined writing room.
    virtual void openRoom() = 0;
    // Offers the download of a newer version.
    virtual void offerUpgrade(const VersionUpgradeEntity& version) = 0;
    // The server's announcement.
    virtual void showPopup(const PopupEntity& popup) = 0;
    // Asks whether to close with unsynced data: `closeNow` for "直接关闭", `sync` for "同步云端".
    virtual void askCloseWithDirty(std::function<void()> closeNow, std::function<void()> sync) = 0;

private:
    OverlayHost* host_;
};

// The notice services' findings, shown through a presenter. The presenter is held for the whole
// request: a dialog the server asks for still opens when the page that asked has gone.
namespace MainPagePrompts {
// The update check (see UpgradeUtil::checkVersionUpgrade); a version to offer goes to `presenter`.
QCoro::Task<> checkVersionUpgrade(std::shared_ptr<MainPagePresenter> presenter, bool isManual);
// The server's current announcement, once per computer (see PopupUtil::getCurrentActivePopup).
QCoro::Task<> showActivePopup(std::shared_ptr<MainPagePresenter> presenter);
} // namespace MainPagePrompts

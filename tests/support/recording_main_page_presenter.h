#pragma once

#include "pages/main/dialogs/main_side_bar_presenter.h"

#include <QList>
#include <QStringList>

#include <functional>
#include <memory>

namespace quill_test {

// A main-window presenter that shows only the side bar's own dialogs (the writers' group, the
// user menu) on its host: it records the others asked for, by name ("login", "settings",
// "notices", "help 0", "tasks", "editUser", "room", "upgrade", "popup", "ask close"), with the
// offered versions and popups. The close question answers with `closeAnswer` at once:
// "直接关闭" or "同步云端" press that button, anything else leaves the question open.
class RecordingMainPagePresenter : public MainSideBarPresenter {
public:
    // `host`: where the pages it is handed show their own dialogs and pop-ups.
    explicit RecordingMainPagePresenter(OverlayHost* host = nullptr)
        : MainSideBarPresenter(host) {}

    static std::shared_ptr<RecordingMainPagePresenter> create(OverlayHost* host = nullptr) {
        return std::make_shared<RecordingMainPagePresenter>(host);
    }

    void openLogin() override { asked << QStringLiteral("login"); }
    void openSettings() override { asked << QStringLiteral("settings"); }
    void openNotices() override { asked << QStringLiteral("notices"); }
    void openHelp(int tab) override { asked << QStringLiteral("help %1").arg(tab); }
    void openTasks() override { asked << QStringLiteral("tasks"); }
    void openEditUser() override { asked << QStringLiteral("editUser"); }
    void openRoom() override { asked << QStringLiteral("room"); }
    void offerUpgrade(const VersionUpgradeEntity& version) override {
        asked << QStringLiteral("upgrade");
        upgrades << version;
    }
    void showPopup(const PopupEntity& popup) override {
        asked << QStringLiteral("popup");
        popups << popup;
    }
    void askCloseWithDirty(std::function<void()> closeNow, std::function<void()> sync) override {
        asked << QStringLiteral("ask close");
        if (closeAnswer == QStringLiteral("直接关闭"))
            closeNow();
        else if (closeAnswer == QStringLiteral("同步云端"))
            sync();
    }

    QStringList asked;
    QList<VersionUpgradeEntity> upgrades;
    QList<PopupEntity> popups;
    QString closeAnswer;
};

} // namespace quill_test

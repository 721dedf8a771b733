/*
 * Opens the main window's dialogs on one overlay, which the base class hands out through host().
 * The dialogs are built on the spot and shown; what lasts between calls is the shared account
 * presenter, passed to the login. The openers dereference host(), so the overlay must still exist
 * when they are called.
 */
#include "app/main_page_dialog_presenter.h"

#include "pages/main/dialogs/activity_notice_dialog.h"
#include "pages/main/dialogs/edit_user_dialog.h"
#include "pages/main/dialogs/faq_center_dialog.h"
#include "pages/main/dialogs/login_dialog.h"
#include "pages/main/dialogs/task_dialog.h"
#include "pages/main/logics/account_flow_presenter.h"
#include "pages/settings/dialogs/settings_dialog.h"
#include "pages/spelling/dialogs/spelling_room_dialog.h"
#include "pages/spelling/dialogs/spelling_update_room_dialog.h"
#include "widget/custom_alert_dialog.h"
#include "widget/image_crop_scale_dialog.h"
#include "widget/popup_dialog.h"
#include "widget/update_version_dialog.h"

MainPageDialogPresenter::MainPageDialogPresenter(OverlayHost& host,
                                                 std::shared_ptr<AccountFlowPresenter> accounts)
    : MainSideBarPresenter(&host)
    , accounts_(std::move(accounts)) {}

std::shared_ptr<MainPageDialogPresenter>
MainPageDialogPresenter::create(OverlayHost& host, std::shared_ptr<AccountFlowPresenter> accounts) {
    // The constructor is private, which keeps std::make_shared out, so the object is made with
    // new. Going through create() ensures that a shared_ptr owns the presenter, which
    // shared_from_this() in openSettings() depends on.
    return std::shared_ptr<MainPageDialogPresenter>(new MainPageDialogPresenter(host, std::move(accounts)));
}

// accounts_ may be empty here, as create() allows leaving it out.
void MainPageDialogPresenter::openLogin() {
    LoginDialog{accounts_}.show(*host());
}

void MainPageDialogPresenter::openSettings() {
    SettingsDialog{shared_from_this()}.show(*host());
}

void MainPageDialogPresenter::openNotices() {
    ActivityNoticeDialog().show(*host());
}

void MainPageDialogPresenter::openHelp(int tab) {
    FaqCenterDialog{tab}.show(*host());
}

void MainPageDialogPresenter::openTasks() {
    TaskDialog().show(*host());
}

void MainPageDialogPresenter::openEditUser() {
    EditUserDialog dialog;
    // The cropper opens over the edit dialog on the same overlay. It captures the overlay and not
    // this presenter, so it does not rely on the presenter being alive; `done` is handed on to the
    // crop dialog to take the result.
    dialog.cropper = [host = host()](QByteArray bytes, std::function<void(QByteArray)> done) {
        ImageCropScaleDialog{std::move(bytes), 1.0, std::move(done)}.show(*host);
    };
    dialog.show(*host());
}

void MainPageDialogPresenter::openRoom() {
    // The joined room's window, with its settings form.
    SpellingRoomDialog::show(*host(), SpellingUpdateRoomDialog::opener(*host()));
}

void MainPageDialogPresenter::offerUpgrade(const VersionUpgradeEntity& version) {
    UpdateVersionDialog{version}.show(*host());
}

void MainPageDialogPresenter::showPopup(const PopupEntity& popup) {
    PopupDialog{popup}.show(*host());
}

// Offers two ways out, and neither means "stay": the cancel button runs closeNow and the confirm
// button runs sync. Both callbacks are moved into the alert, so what follows the choice, including
// a close after the sync, is up to the caller.
void MainPageDialogPresenter::askCloseWithDirty(std::function<void()> closeNow, std::function<void()> sync) {
    CustomAlertDialog alert;
    alert.title = QStringLiteral("温馨提示");
    alert.content =
        QStringLiteral("写作时，已实时在本地保存您所输入的全部内容数据。\n\n"
                       "但如需实现同一个账号下多端（电脑、手机、平板）同步协作的功能，还需将此设备的本地"
                       "数据上传同步到云端，以便于您的其他设备从云端下载接收相关数据。");
    alert.cancelText = QStringLiteral("直接关闭");
    alert.cancelCallback = std::move(closeNow);
    alert.confirmText = QStringLiteral("同步云端");
    alert.confirmCallback = std::move(sync);
    alert.show(*host());
}

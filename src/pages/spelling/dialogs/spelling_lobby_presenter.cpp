/*
 * Opens the rooms' dialogs on the main window's overlay, and hands the login and the room window
 * to the main presenter. The overlay is taken once at construction and held weakly, so host()
 * turns null when the window goes. The methods that open a dialog then return silently, and the
 * callback they were given is never called.
 */
#include "pages/spelling/dialogs/spelling_lobby_presenter.h"

#include "logic/main_page_presenter.h"
#include "pages/spelling/dialogs/spelling_create_room_dialog.h"
#include "pages/spelling/dialogs/spelling_rank_dialog.h"
#include "pages/spelling/dialogs/spelling_record_dialog.h"
#include "widget/custom_alert_dialog.h"
#include "widget/overlay/overlay_host.h"
#include "widget/single_field_dialog.h"
#include "widget/single_selection_dialog.h"

namespace {
// The room number and the room password: at most six digits, confirmed with "进入房间".
void askSixDigits(OverlayHost& host, const QString& title, const QString& hint,
                  std::function<void(const QString&)> confirmed) {
    // The answer is passed on as a string, so a password such as 012345 keeps its leading zero.
    SingleFieldDialog dialog;
    dialog.title = title;
    dialog.hint = hint;
    dialog.confirmText = QStringLiteral("进入房间");
    dialog.keyboardType = SingleFieldDialog::KeyboardType::number;
    dialog.maxLength = 6;
    dialog.callback = std::move(confirmed);
    dialog.show(host);
}
} // namespace

// host_ is initialised from the member main_, as the parameter has been moved from by then; this
// relies on main_ being declared before host_.
SpellingLobbyPresenter::SpellingLobbyPresenter(std::shared_ptr<MainPagePresenter> main)
    : main_(std::move(main))
    , host_(main_ ? main_->host() : nullptr) {}

OverlayHost* SpellingLobbyPresenter::host() const {
    return host_;
}

MainPagePresenter* SpellingLobbyPresenter::main() const {
    // Null when the overlay held here has gone while the presenter still reports one. A presenter
    // that reports no overlay at all is still returned, so its login and room calls go through.
    return main_ && (host_ || !main_->host()) ? main_.get() : nullptr;
}

void SpellingLobbyPresenter::showLogin() {
    if (MainPagePresenter* to = main())
        to->openLogin();
}

void SpellingLobbyPresenter::showCreateRoom(std::function<void(const RoomEntity&)> created) {
    OverlayHost* on = host();
    if (!on)
        return;
    SpellingCreateRoomDialog dialog;
    dialog.callback = std::move(created);
    dialog.show(*on);
}

void SpellingLobbyPresenter::showRecords() {
    if (OverlayHost* on = host())
        SpellingRecordDialog().show(*on);
}

void SpellingLobbyPresenter::showRoom() {
    if (MainPagePresenter* to = main())
        to->openRoom();
}

void SpellingLobbyPresenter::askRoomNumber(std::function<void(const QString&)> confirmed) {
    if (OverlayHost* on = host())
        askSixDigits(*on, QStringLiteral("搜索房间"), QStringLiteral("请输入房间编号"), std::move(confirmed));
}

void SpellingLobbyPresenter::askRoomPassword(std::function<void(const QString&)> confirmed) {
    if (OverlayHost* on = host())
        askSixDigits(*on, QStringLiteral("房间密码"), QStringLiteral("请输入房间密码 6位数字"),
                     std::move(confirmed));
}

void SpellingLobbyPresenter::askRoomMode(std::function<void(int index)> chosen) {
    OverlayHost* on = host();
    if (!on)
        return;
    SingleSelectionDialog dialog;
    dialog.title = QStringLiteral("请选择房间类型");
    // The order sets the index the callback receives: 0 for 字数模式, 1 for 时长模式. Reordering the items
    // changes what callers get.
    dialog.items = {QStringLiteral("字数模式"), QStringLiteral("时长模式")};
    dialog.selectedIndex = 0;
    dialog.callback = std::move(chosen);
    dialog.show(*on);
}

void SpellingLobbyPresenter::showGlobalEntry() {
    if (OverlayHost* on = host())
        entry_.show(*on);
}

void SpellingLobbyPresenter::dismissGlobalEntry() {
    // Needs no overlay check: the entry watches its own host and resets its state even after the
    // window has gone.
    entry_.dismiss();
}

void SpellingLobbyPresenter::showRank(qint64 roomId) {
    OverlayHost* on = host();
    if (!on)
        return;
    SpellingRankDialog dialog;
    dialog.roomId = roomId;
    dialog.show(*on);
}

void SpellingLobbyPresenter::showNotice(const QString& title, const QString& content) {
    OverlayHost* on = host();
    if (!on)
        return;
    CustomAlertDialog dialog;
    dialog.title = title;
    dialog.content = content;
    dialog.confirmText = QStringLiteral("我知道了");
    // With the cancel button hidden and dismissal off, the confirm button is what is left to close
    // the notice.
    dialog.hideCancel = true;
    dialog.dismissible = false;
    dialog.show(*on);
}

#pragma once

#include <QtGlobal>

#include <memory>

class OverlayHost;

class AccountFlowPresenter;
class MainPagePresenter;
class QWidget;

// The user menu under the avatar: id, nickname and points, the points centre, the profile, the
// account management and the logout. Each row reads the session's user record when shown.
struct UserInfoDialog {
    QWidget* target = nullptr;
    // Opens the account management.
    std::shared_ptr<AccountFlowPresenter> accounts;
    // Opens the points centre and the profile.
    std::shared_ptr<MainPagePresenter> dialogs;

    quint64 show(OverlayHost& host) const;
};

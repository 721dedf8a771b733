#pragma once

#include <QtGlobal>

#include <memory>

class OverlayHost;

class AccountFlowPresenter;

// "账号管理": the mobile number, the password and the devices, and the links to QQ and WeChat.
struct EditAccountDialog {
    // The verification dialogs the rows open and the missing-runtime alert; none: one of its own.
    std::shared_ptr<AccountFlowPresenter> presenter;

    quint64 show(OverlayHost& host) const;
};

#pragma once

#include <QtGlobal>

// "账号管理": the mobile number, the password and the devices, and the links to QQ and WeChat.
struct EditAccountDialog {
    quint64 show() const;
};

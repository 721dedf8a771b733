#pragma once

#include <QtGlobal>

class OverlayHost;

// "设备管理": the devices signed in to the account, this device first and tagged "本机", each
// with "修改备注" and "删除设备".
struct EditDeviceDialog {
    quint64 show(OverlayHost& host) const;
};

#pragma once

#include <QtGlobal>

class OverlayHost;

// "消息": the server's notices of activities; a click opens a notice's link unless it has ended.
struct ActivityNoticeDialog {
    quint64 show(OverlayHost& host) const;
};

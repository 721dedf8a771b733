#pragma once

#include "entity/popup_entity.h"

#include <QString>

class OverlayHost;

// Shows one announcement the server publishes: title, text, "关闭", and "打开详情" when it has a
// link. Neither the mask nor Esc closes it.
struct PopupDialog {
    PopupEntity popupEntity;

    // The overlay entry, 0 when there is no window to show it on.
    quint64 show(OverlayHost& host) const;

    static inline const QString badUrlToast = QStringLiteral("跳转链接错误");
    // The title line of a popup that came without a title.
    static inline const QString defaultTitle = QStringLiteral("温馨提示");
};

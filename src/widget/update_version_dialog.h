#pragma once

#include "entity/version_upgrade_entity.h"

#include <QString>

class OverlayHost;

// Announces a newer released version and offers its download link. Neither the mask nor Esc
// closes it. A forced upgrade (upgradeType 3) cannot be dismissed at all: no "取消", the cross
// does nothing, and "立即更新" leaves it open.
struct UpdateVersionDialog {
    VersionUpgradeEntity versionEntity;

    // The overlay entry, 0 when there is no window to show it on.
    quint64 show(OverlayHost& host) const;

    static inline const QString badUrlToast = QStringLiteral("下载地址错误");
    static inline const QString defaultNotes = QStringLiteral("有新的版本");
};

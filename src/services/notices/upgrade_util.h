#pragma once

#include "entity/version_upgrade_entity.h"

#include <QString>
#include <qcoro/qcorotask.h>

#include <optional>

// Asks the server for the newest released version of this client kind and decides whether the
// update is offered.
class UpgradeUtil {
public:
    // The newer version to offer, if any; otherwise it shows a toast (a failure, or "up to date"
    // when the author asked) or nothing. Never throws.
    static QCoro::Task<std::optional<VersionUpgradeEntity>> checkVersionUpgrade(bool isManual = false);

    // A version text with every "." removed, read as one decimal number; 0 when that is no
    // number. The server's version texts are written for this comparison.
    static qint64 versionNumber(const QString& version);
    // 5 on Windows 7, 4 on other Windows, 3 elsewhere.
    static int clientType();
};

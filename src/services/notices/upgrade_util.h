#pragma once

#include "entity/version_upgrade_entity.h"

#include <QString>
#include <qcoro/qcorotask.h>

#include <functional>

// Asks the server for the newest released version of this client kind and offers the update.
class UpgradeUtil {
public:
    // Nothing is returned: it shows the update dialog, a toast, or nothing. Never throws.
    static QCoro::Task<> checkVersionUpgrade(bool isManual = false);

    // A version text with every "." removed, read as one decimal number; 0 when that is no
    // number. The server's version texts are written for this comparison.
    static qint64 versionNumber(const QString& version);
    // 5 on Windows 7, 4 on other Windows, 3 elsewhere.
    static int clientType();

    // The widget layer shows the update dialog through this (set at start-up; tests record).
    using DialogPresenter = std::function<void(const VersionUpgradeEntity&)>;
    static void setDialogPresenter(DialogPresenter presenter);
};

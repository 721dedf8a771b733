/*
 * Identifies the system: init() takes the platform's version name and derives the Windows 7 flag
 * from it, which stays false until then, while the numeric platform code is fixed at compile time.
 */
#include "platform/platform_util.h"

#include <QSysInfo>

QCoro::Task<> PlatformUtil::init() {
    applyVersionName(platformVersionName());
    co_return;
}

void PlatformUtil::applyVersionName(const QString& versionName) {
    isWindows7 = versionName == QStringLiteral("Windows 7");
}

QString PlatformUtil::platformVersionName() {
#ifdef Q_OS_WIN
    return QStringLiteral("Windows ") + QSysInfo::productVersion();
#else
    return QSysInfo::prettyProductName();
#endif
}

int PlatformUtil::getPlatform() {
#ifdef Q_OS_WIN
    return 4;
#else
    return 0;
#endif
}

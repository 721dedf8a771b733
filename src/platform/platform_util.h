#pragma once

#include <QString>
#include <qcoro/qcorotask.h>

// Which system the program runs on. On Windows 7 the window keeps the system's title bar.
class PlatformUtil {
public:
    static inline bool isWindows7 = false;

    // Asks the platform for its version name.
    static QCoro::Task<> init();
    // Sets the Windows 7 flag from a version name: only the exact text "Windows 7" counts.
    static void applyVersionName(const QString& versionName);
    // "Windows 7", "Windows 10", ... on Windows; the system's own name elsewhere.
    static QString platformVersionName();
    // The platform code of request headers and device parameters: 4 on Windows, 0 elsewhere.
    static int getPlatform();
};

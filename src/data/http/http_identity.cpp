#include "data/http/http.h"

#include <QCoreApplication>

// The default source of the common headers: the process's session, device, package and network
// objects.
Http::Identity Http::identity() const {
    if (identitySource_)
        return identitySource_();
    Identity id;
    id.platform = 0;
    id.appVersion = QCoreApplication::applicationVersion();
    id.deviceUuid = QStringLiteral("unknown");
    id.deviceVersion = QStringLiteral("unknown");
    id.deviceName = QStringLiteral("unknown");
    id.deviceModel = QStringLiteral("unknown");
    id.networkLabel = QStringLiteral("无网络");
    return id;
}

#include "data/http/http.h"

#include "data/http/account.h"
#include "utils/package_util.h"
#include "utils/platform_util.h"

// The default source of the common headers: the process's session, device, package and network
// objects.
Http::Identity Http::identity() const {
    if (identitySource_)
        return identitySource_();
    Identity id;
    id.token = Account::_getInstance().token.value_or(QString());
    id.platform = PlatformUtil::getPlatform();
    // Before start-up has read the package information (tests, tools) the version is left empty
    // rather than failing the request.
    id.appVersion = PackageUtil::instance().isInitialized() ? PackageUtil::instance().version() : QString();
    id.deviceUuid = QStringLiteral("unknown");
    id.deviceVersion = QStringLiteral("unknown");
    id.deviceName = QStringLiteral("unknown");
    id.deviceModel = QStringLiteral("unknown");
    id.networkLabel = QStringLiteral("无网络");
    return id;
}

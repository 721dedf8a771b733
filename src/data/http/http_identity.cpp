#include "data/http/http.h"

#include "data/http/account.h"
#include "utils/device_util.h"
#include "utils/network_state_util.h"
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
    const DeviceUtil& device = DeviceUtil::instance();
    id.deviceUuid = device.deviceUuid;
    id.deviceVersion = device.deviceVersion;
    id.deviceName = device.deviceName;
    id.deviceModel = device.deviceModel;
    const NetworkStateUtil& network = NetworkStateUtil::instance();
    id.networkLabel = network.xDeviceNet();
    id.offline = network.connectivity() == ConnectivityKind::none;
    return id;
}

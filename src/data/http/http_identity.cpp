#include "data/http/http.h"

#include "platform/device_util.h"
#include "platform/network_state_util.h"
#include "platform/package_util.h"
#include "platform/platform_util.h"

void Http::setSessionTokenSource(std::function<QString()> source) {
    sessionTokenSource_ = std::move(source);
}

// The default source of the common headers: the process's session, device, package and network
// objects.
Http::Identity Http::identity() const {
    if (identitySource_)
        return identitySource_();
    Identity id;
    if (sessionTokenSource_)
        id.token = sessionTokenSource_();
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

/*
 * Gathers the machine's id and description and hands them out as JSON parameters. init() asks the
 * hardware id source first, then the settings store, and generates an id last; it fills the public
 * fields that deviceParameters() copies. Until init() has finished, those fields read "unknown".
 * instance() creates the shared object on first use.
 */
#include "platform/device_util.h"

#include "base/id_util.h"
#include "base/log_util.h"
#include "platform/platform_util.h"
#include "settings/hive_util.h"

#include <QSysInfo>

namespace {

const QString deviceUuidKey = QStringLiteral("deviceUuid");
const QString unknown = QStringLiteral("unknown");

std::unique_ptr<DeviceUtil>& current() {
    static std::unique_ptr<DeviceUtil> util;
    return util;
}

DeviceUtil::SystemInfo readSystemInfo() {
    return {QSysInfo::machineHostName(), QSysInfo::prettyProductName(), QSysInfo::productVersion()};
}

// Text of nothing but whitespace counts as empty; other values are returned untrimmed.
QString orUnknown(const QString& value) {
    return value.trimmed().isEmpty() ? unknown : value;
}

} // namespace

DeviceUtil& DeviceUtil::instance() {
    if (!current())
        current() = std::make_unique<DeviceUtil>();
    return *current();
}

// The previous object is destroyed here, so references from instance() become invalid and its
// init() must not be suspended at that moment.
DeviceUtil& DeviceUtil::resetInstance(std::unique_ptr<HardwareIdSource> hardwareId,
                                      SystemInfoSource systemInfo) {
    current() = std::make_unique<DeviceUtil>(std::move(hardwareId), std::move(systemInfo));
    return *current();
}

DeviceUtil::DeviceUtil(std::unique_ptr<HardwareIdSource> hardwareId, SystemInfoSource systemInfo)
    : hardwareId_(hardwareId ? std::move(hardwareId) : HardwareIdSource::createDefault())
    , systemInfo_(systemInfo ? std::move(systemInfo) : SystemInfoSource(readSystemInfo)) {}

QCoro::Task<> DeviceUtil::init() {
    QString rawId;
    try {
        rawId = co_await hardwareId_->readHardwareId();
    } catch (const std::exception& e) {
        // No hardware id is no error: the stored id serves instead.
        LogUtil::w(QStringLiteral("hardware id: ") + QString::fromUtf8(e.what()));
    }
    if (rawId.isEmpty()) {
        rawId = HiveUtil::getString(deviceUuidKey);
        if (rawId.isEmpty()) {
            rawId = IDUtil::getId();
            // The raw id is stored, not its Base64 form, because a stored id passes through the
            // encoding below again on the next run.
            HiveUtil::setString(deviceUuidKey, rawId);
        }
    }
    // A raw id "abc" becomes "YWJj". Base64 is plain ASCII, so fromLatin1() loses nothing.
    deviceUuid = orUnknown(QString::fromLatin1(rawId.toUtf8().toBase64()));
    LogUtil::d(QStringLiteral("uuid: ") + rawId + QStringLiteral(", deviceUuid=") + deviceUuid);

    const SystemInfo info = systemInfo_();
    LongLogUtil::d(QStringLiteral("device: ") + info.name + QLatin1Char(' ') + info.model + QLatin1Char(' ') +
                   info.version);
    deviceName = orUnknown(info.name);
    deviceModel = orUnknown(info.model);
    deviceVersion = orUnknown(info.version);
}

nlohmann::ordered_json DeviceUtil::deviceParameters() const {
    nlohmann::ordered_json params;
    params["deviceName"] = deviceName.toStdString();
    params["deviceModel"] = deviceModel.toStdString();
    params["deviceUuid"] = deviceUuid.toStdString();
    params["deviceVersion"] = deviceVersion.toStdString();
    params["platform"] = PlatformUtil::getPlatform();
    return params;
}

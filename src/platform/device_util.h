#pragma once

#include "platform/hardware_id_source.h"

#include <QString>
#include <nlohmann/json.hpp>
#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>

// Who this installation is, for the server: an id that stays the same across runs, and the
// computer's name, system product and version as the user's device list shows them. Filled once
// at start-up, after the settings store is open.
class DeviceUtil {
public:
    struct SystemInfo {
        QString name;
        QString model;
        QString version;
    };
    using SystemInfoSource = std::function<SystemInfo()>;

    static DeviceUtil& instance();
    // Replaces the object by a fresh one with the given sources (tests); null sources mean the
    // system's own.
    static DeviceUtil& resetInstance(std::unique_ptr<HardwareIdSource> hardwareId = nullptr,
                                     SystemInfoSource systemInfo = nullptr);

    explicit DeviceUtil(std::unique_ptr<HardwareIdSource> hardwareId = nullptr,
                        SystemInfoSource systemInfo = nullptr);

    // The hardware id when the machine has one, else the id kept in the setting "deviceUuid"
    // (generated and stored on the first run without one). Any field that comes out empty reads
    // "unknown".
    QCoro::Task<> init();

    // deviceName, deviceModel, deviceUuid, deviceVersion and platform, in that order, for the
    // login requests.
    nlohmann::ordered_json deviceParameters() const;

    // Base64 of the UTF-8 of the raw id.
    QString deviceUuid = QStringLiteral("unknown");
    QString deviceName = QStringLiteral("unknown");
    QString deviceModel = QStringLiteral("unknown");
    QString deviceVersion = QStringLiteral("unknown");

private:
    std::unique_ptr<HardwareIdSource> hardwareId_;
    SystemInfoSource systemInfo_;
};

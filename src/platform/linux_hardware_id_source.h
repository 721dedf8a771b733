#pragma once

#include "platform/hardware_id_source.h"

// Linux: the firmware's product UUID when the user may read it (usually only root can), else an
// id derived from the systemd machine id.
class LinuxHardwareIdSource : public HardwareIdSource {
public:
    explicit LinuxHardwareIdSource(QString productUuidPath = QStringLiteral("/sys/class/dmi/id/product_uuid"),
                                   QString machineIdPath = QStringLiteral("/etc/machine-id"));

    QCoro::Task<QString> readHardwareId() override;

    // The machine id must not leave the machine as it is (machine-id(5)): what the program sends
    // is a UUID derived from it with a keyed hash under this program's own key, the same on every
    // run and useless for matching the machine across other programs.
    static QString appSpecificId(const QString& machineId);

private:
    QString productUuidPath_;
    QString machineIdPath_;
};

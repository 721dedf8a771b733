/*
 * Chooses the hardware id source at compile time: on Windows a command whose "UUID" header
 * parseOutput() strips, on other systems the Linux source.
 */
#include "platform/hardware_id_source.h"

#include "platform/command_hardware_id_source.h"
#include "platform/linux_hardware_id_source.h"

std::unique_ptr<HardwareIdSource> HardwareIdSource::createDefault() {
#ifdef Q_OS_WIN
    return std::make_unique<CommandHardwareIdSource>(
        QStringLiteral("wmic"),
        QStringList{QStringLiteral("csproduct"), QStringLiteral("get"), QStringLiteral("UUID")});
#else
    return std::make_unique<LinuxHardwareIdSource>();
#endif
}

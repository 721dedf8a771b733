#include "platform/linux_hardware_id_source.h"

#include <QCryptographicHash>
#include <QFile>
#include <QMessageAuthenticationCode>
#include <QUuid>

namespace {

QString readTrimmed(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // Both files are one short line; anything longer is not what we are looking for.
    return QString::fromUtf8(file.read(256)).trimmed();
}

} // namespace

LinuxHardwareIdSource::LinuxHardwareIdSource(QString productUuidPath, QString machineIdPath)
    : productUuidPath_(std::move(productUuidPath))
    , machineIdPath_(std::move(machineIdPath)) {}

QCoro::Task<QString> LinuxHardwareIdSource::readHardwareId() {
    // The firmware UUID is the id the Windows query prints for the same machine.
    const QString product = readTrimmed(productUuidPath_).toUpper();
    if (!product.isEmpty())
        co_return product;
    const QString machineId = readTrimmed(machineIdPath_);
    if (!machineId.isEmpty())
        co_return appSpecificId(machineId);
    co_return QString();
}

QString LinuxHardwareIdSource::appSpecificId(const QString& machineId) {
    // This program's key, fixed for good: changing it changes every Linux device id.
    static const QByteArray appKey = QByteArray::fromHex("6a3c1f0e9b2d4c57a8e1f30b7d9c2e64");
    QMessageAuthenticationCode mac(QCryptographicHash::Sha256, machineId.toUtf8());
    mac.addData(appKey);
    QByteArray bytes = mac.result().left(16);
    // Marked as a version-4 UUID, as systemd's application-specific ids are.
    bytes[6] = char((bytes[6] & 0x0F) | 0x40);
    bytes[8] = char((bytes[8] & 0x3F) | 0x80);
    return QUuid::fromRfc4122(bytes).toString(QUuid::WithoutBraces).toUpper();
}

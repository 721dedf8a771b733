#pragma once

#include "data/http/api.h"
#include "entity/device_entity.h"

#include <QList>
#include <QObject>
#include <qcoro/qcorotask.h>

// The devices signed in to the account, this device first, with rename and delete.
class DeviceListLogic : public QObject {
    Q_OBJECT
public:
    explicit DeviceListLogic(QObject* parent = nullptr);

    const QList<DeviceEntity>& devices() const { return devices_; }
    bool isThisDevice(const DeviceEntity& device) const;

    // A failure keeps the list as it was.
    QCoro::Task<> load();
    // The trimmed name is sent even when it did not change; success reloads. False when refused.
    QCoro::Task<bool> rename(DeviceEntity device, QString name);
    QCoro::Task<bool> remove(DeviceEntity device);

    // The server's order with the first device of `uuid` moved to the top.
    static QList<DeviceEntity> ordered(QList<DeviceEntity> devices, const QString& uuid);

    static constexpr int maxNameLength = 20;

Q_SIGNALS:
    void changed();

private:
    QCoro::Task<bool> sendThenReload(const API& api, nlohmann::ordered_json body);

    QList<DeviceEntity> devices_;
};

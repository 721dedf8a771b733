/*
 * Keeps the account's device list and sends the changes to it. rename() and remove() go through
 * sendThenReload(), which fetches the list again instead of editing it locally, so devices_ is
 * replaced only in load(). A QPointer guards the steps after a wait, because the object may be
 * destroyed meanwhile.
 */
#include "pages/main/logics/device_list_logic.h"

#include "data/http/api.h"
#include "pages/main/logics/content_request.h"
#include "platform/device_util.h"

#include <QPointer>

namespace {
nlohmann::ordered_json deviceBody(const QString& name, const DeviceEntity& device) {
    nlohmann::ordered_json body = nlohmann::ordered_json::object();
    body["deviceName"] = name.toStdString();
    body["deviceUuid"] = device.uuid.value_or(QString()).toStdString();
    return body;
}
} // namespace

DeviceListLogic::DeviceListLogic(QObject* parent)
    : QObject(parent) {}

// A device without a uuid is not taken for this one.
bool DeviceListLogic::isThisDevice(const DeviceEntity& device) const {
    return device.uuid && *device.uuid == DeviceUtil::instance().deviceUuid;
}

QList<DeviceEntity> DeviceListLogic::ordered(QList<DeviceEntity> devices, const QString& uuid) {
    for (qsizetype i = 0; i < devices.size(); ++i) {
        if (devices[i].uuid && *devices[i].uuid == uuid) {
            // With A, B, C and the uuid of C the result is C, A, B: the others keep their order.
            // Without a match nothing moves.
            devices.move(i, 0);
            break;
        }
    }
    return devices;
}

QCoro::Task<> DeviceListLogic::load() {
    QPointer<DeviceListLogic> self(this);
    auto request = contentRequest(API::getDeviceList);
    const auto data = co_await std::move(request);
    if (!self || !data || !data->is_array())
        co_return;
    QList<DeviceEntity> list;
    // Entries that are not objects are skipped, and the rest still make up the list.
    for (const auto& item : *data)
        if (item.is_object())
            list << DeviceEntity::fromJson(item);
    self->devices_ = ordered(std::move(list), DeviceUtil::instance().deviceUuid);
    Q_EMIT self->changed();
}

QCoro::Task<bool> DeviceListLogic::rename(DeviceEntity device, QString name) {
    auto send = sendThenReload(API::updateDevice, deviceBody(name.trimmed(), device));
    co_return co_await std::move(send);
}

QCoro::Task<bool> DeviceListLogic::remove(DeviceEntity device) {
    auto send = sendThenReload(API::deleteDevice, deviceBody(device.name.value_or(QString()), device));
    co_return co_await std::move(send);
}

QCoro::Task<bool> DeviceListLogic::sendThenReload(const API& api, nlohmann::ordered_json body) {
    QPointer<DeviceListLogic> self(this);
    auto request = contentRequest(api, std::move(body));
    const auto data = co_await std::move(request);
    if (!data)
        co_return false;
    // The request alone decides the result: it stays true when this object has gone or the reload
    // fails.
    if (self) {
        auto reload = self->load();
        co_await std::move(reload);
    }
    co_return true;
}

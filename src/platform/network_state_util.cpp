/*
 * Turns connectivity reports into a current kind, a network label and a change signal. The single
 * object is created on first use, subscribes to its source and starts it; from then on each report
 * passes through onReport(), which updates the state before it emits changed(). Without a source
 * the object keeps its initial "no network" state.
 */
#include "platform/network_state_util.h"

#include "appearance/hud_util.h"
#include "base/log_util.h"

namespace {

std::unique_ptr<NetworkStateUtil>& current() {
    static std::unique_ptr<NetworkStateUtil> util;
    return util;
}

} // namespace

NetworkStateUtil& NetworkStateUtil::instance() {
    if (!current())
        current() = std::make_unique<NetworkStateUtil>(NetworkStateSource::createDefault());
    return *current();
}

NetworkStateUtil& NetworkStateUtil::resetInstance(std::unique_ptr<NetworkStateSource> source) {
    // The old object goes first, so its source is gone before the new one starts; references from
    // earlier instance() calls become invalid here.
    current().reset();
    current() = std::make_unique<NetworkStateUtil>(std::move(source));
    return *current();
}

NetworkStateUtil::NetworkStateUtil(std::unique_ptr<NetworkStateSource> source)
    : source_(std::move(source)) {
    if (!source_)
        return;
    // Connected before start(), so a report made during start() is not lost.
    connect(source_.get(), &NetworkStateSource::reported, this, &NetworkStateUtil::onReport);
    source_->start();
}

void NetworkStateUtil::onReport(ConnectivityKind kind) {
    switch (kind) {
    case ConnectivityKind::wifi:
        xDeviceNet_ = QStringLiteral("WiFi");
        LogUtil::d(QStringLiteral("处于WiFi"));
        break;
    case ConnectivityKind::mobile:
        xDeviceNet_ = QStringLiteral("蜂窝移动网络");
        LogUtil::d(QStringLiteral("处于手机网络"));
        break;
    case ConnectivityKind::ethernet:
        xDeviceNet_ = QStringLiteral("以太网");
        LogUtil::d(QStringLiteral("处于以太网连接"));
        break;
    case ConnectivityKind::bluetooth:
        xDeviceNet_ = QStringLiteral("蓝牙");
        LogUtil::d(QStringLiteral("处于蓝牙连接"));
        break;
    case ConnectivityKind::vpn:
        xDeviceNet_ = QStringLiteral("VPN");
        LogUtil::d(QStringLiteral("处于VPN连接"));
        break;
    case ConnectivityKind::none:
        xDeviceNet_ = QStringLiteral("无网络");
        LogUtil::d(QStringLiteral("没有网络"));
        // Compares with the previous kind, which is why connectivity_ is assigned only after the
        // switch. The reports wifi, none, none give one toast, and a first report of none gives
        // nothing.
        if (connectivity_ != ConnectivityKind::none)
            HUDUtil::showToast(QStringLiteral("无网络连接"));
        break;
    case ConnectivityKind::other:
        break;
    }
    connectivity_ = kind;
    Q_EMIT changed();
}

/*
 * Reports the machine's connectivity as one ConnectivityKind, read from Qt's network information
 * backend. start() loads a backend and subscribes to its changes; each change, and one queued
 * first report, runs reportCurrent(), which reads reachability and medium afresh and passes them
 * through kindOf().
 */
#include "platform/qt_network_state_source.h"

#include <QTimer>

void QtNetworkStateSource::start() {
    using Feature = QNetworkInformation::Feature;
    QNetworkInformation* info = nullptr;
    // instance() stays null until a load succeeds, so a backend that knows reachability is tried
    // first and the default one after it.
    if (QNetworkInformation::loadBackendByFeatures(Feature::Reachability) ||
        QNetworkInformation::loadDefaultBackend())
        info = QNetworkInformation::instance();
    if (!info) {
        // Reported from the event loop, like every report a backend would make.
        QTimer::singleShot(0, this, [this] { Q_EMIT reported(ConnectivityKind::other); });
        return;
    }
    // Both signals lead to the same slot because the kind depends on reachability and medium
    // together.
    connect(info, &QNetworkInformation::reachabilityChanged, this, &QtNetworkStateSource::reportCurrent);
    connect(info, &QNetworkInformation::transportMediumChanged, this, &QtNetworkStateSource::reportCurrent);
    QTimer::singleShot(0, this, &QtNetworkStateSource::reportCurrent);
}

void QtNetworkStateSource::reportCurrent() {
    if (const auto* info = QNetworkInformation::instance())
        Q_EMIT reported(kindOf(info->reachability(), info->transportMedium()));
}

ConnectivityKind QtNetworkStateSource::kindOf(QNetworkInformation::Reachability reachability,
                                              QNetworkInformation::TransportMedium medium) {
    using R = QNetworkInformation::Reachability;
    using M = QNetworkInformation::TransportMedium;
    // Reachability decides before the medium: Disconnected with WiFi gives none, while Local with
    // WiFi gives wifi, even though the internet may be out of reach.
    if (reachability == R::Disconnected)
        return ConnectivityKind::none;
    // A backend that cannot tell (NetworkManager not running) must not make the program believe
    // it is offline.
    if (reachability == R::Unknown)
        return ConnectivityKind::other;
    switch (medium) {
    case M::WiFi:
        return ConnectivityKind::wifi;
    case M::Cellular:
        return ConnectivityKind::mobile;
    case M::Ethernet:
        return ConnectivityKind::ethernet;
    case M::Bluetooth:
        return ConnectivityKind::bluetooth;
    case M::Unknown:
        break;
    }
    return ConnectivityKind::other;
}

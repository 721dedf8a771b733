#pragma once

#include "platform/network_state_source.h"

#include <QObject>
#include <QString>

#include <memory>

// Follows the machine's connectivity for the whole run. Requests send xDeviceNet as their
// network header and tell "no network" from other transport failures by `connectivity`.
class NetworkStateUtil : public QObject {
    Q_OBJECT
public:
    // The one object; the first use creates it and starts watching the system's source.
    static NetworkStateUtil& instance();
    // Replaces the object by a fresh one watching `source` (tests).
    static NetworkStateUtil& resetInstance(std::unique_ptr<NetworkStateSource> source);

    explicit NetworkStateUtil(std::unique_ptr<NetworkStateSource> source);

    ConnectivityKind connectivity() const { return connectivity_; }
    QString xDeviceNet() const { return xDeviceNet_; }

    // Applies one report: the label follows the kind (other keeps the old label), and only a
    // change from a connection to none shows the toast "无网络连接".
    void onReport(ConnectivityKind kind);

Q_SIGNALS:
    void changed();

private:
    std::unique_ptr<NetworkStateSource> source_;
    ConnectivityKind connectivity_ = ConnectivityKind::none;
    QString xDeviceNet_ = QStringLiteral("无网络");
};

#pragma once

#include "platform/network_state_source.h"

#include <QString>

#include <functional>

class QSocketNotifier;
class QTimer;

// Connectivity read from the kernel's routing table: the machine is online while a default route
// exists, over the kind of link that route leaves by. Route and link changes arrive over a
// netlink socket (a slow poll where none opens), so the process maps no desktop network library.
class RouteNetworkStateSource : public NetworkStateSource {
    Q_OBJECT
public:
    // `procNet` holds the route tables (route, ipv6_route); `sysNet` one folder per link.
    explicit RouteNetworkStateSource(QString procNet = QStringLiteral("/proc/net"),
                                     QString sysNet = QStringLiteral("/sys/class/net"),
                                     QObject* parent = nullptr);
    ~RouteNetworkStateSource() override;

    void start() override;

    // The kind for these route tables (the text of /proc/net/route and /proc/net/ipv6_route),
    // `linkKind` telling the kind of a link by its name. Neither table readable: other.
    static ConnectivityKind kindOf(const QByteArray* ipv4Routes, const QByteArray* ipv6Routes,
                                   const std::function<ConnectivityKind(const QString&)>& linkKind);
    // The kind of one link from its folder under `sysNet`.
    static ConnectivityKind linkKindOf(const QString& sysNet, const QString& link);

private:
    ConnectivityKind current() const;
    void reportIfChanged();
    void drainNetlink();

    QString procNet_;
    QString sysNet_;
    int netlink_ = -1;
    QSocketNotifier* notifier_ = nullptr;
    QTimer* settle_ = nullptr;
    bool reportedOnce_ = false;
    ConnectivityKind last_ = ConnectivityKind::other;
};

#include "platform/route_network_state_source.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSocketNotifier>
#include <QTimer>

#include <optional>

#if defined(Q_OS_LINUX)
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

namespace {

// Changes come in bursts (a link going up adds addresses and routes one by one): the table is
// read once they settle.
constexpr int settleMs = 300;
// Without netlink the table is read this often.
constexpr int pollMs = 5000;

constexpr unsigned routeUp = 0x0001;     // RTF_UP
constexpr unsigned routeReject = 0x0200; // RTF_REJECT

std::optional<QByteArray> readAll(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return file.readAll();
}

// The links that carry an IPv4 default route: "Iface Destination Gateway Flags ... Mask ..." in hex.
QStringList ipv4DefaultLinks(const QByteArray& table) {
    QStringList links;
    const QList<QByteArray> lines = table.split('\n');
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QList<QByteArray> f = lines[i].simplified().split(' ');
        if (f.size() < 8)
            continue;
        bool ok = false;
        const unsigned flags = f[3].toUInt(&ok, 16);
        if (!ok || !(flags & routeUp) || (flags & routeReject))
            continue;
        if (f[1] == "00000000" && f[7] == "00000000")
            links << QString::fromLatin1(f[0]);
    }
    return links;
}

// The same for IPv6: "destination prefix source prefix next-hop metric refs use flags device".
QStringList ipv6DefaultLinks(const QByteArray& table) {
    QStringList links;
    for (const QByteArray& line : table.split('\n')) {
        const QList<QByteArray> f = line.simplified().split(' ');
        if (f.size() < 10)
            continue;
        bool ok = false;
        const unsigned flags = f[8].toUInt(&ok, 16);
        if (!ok || !(flags & routeUp) || (flags & routeReject))
            continue;
        if (f[1] == "00" && f[0] == QByteArray(32, '0') && f[9] != "lo")
            links << QString::fromLatin1(f[9]);
    }
    return links;
}

int rank(ConnectivityKind kind) {
    // When several links carry a default route, the one a person would name wins.
    switch (kind) {
    case ConnectivityKind::ethernet:
        return 5;
    case ConnectivityKind::wifi:
        return 4;
    case ConnectivityKind::mobile:
        return 3;
    case ConnectivityKind::vpn:
        return 2;
    case ConnectivityKind::bluetooth:
        return 1;
    case ConnectivityKind::other:
    case ConnectivityKind::none:
        break;
    }
    return 0;
}

} // namespace

RouteNetworkStateSource::RouteNetworkStateSource(QString procNet, QString sysNet, QObject* parent)
    : NetworkStateSource(parent)
    , procNet_(std::move(procNet))
    , sysNet_(std::move(sysNet)) {}

RouteNetworkStateSource::~RouteNetworkStateSource() {
#if defined(Q_OS_LINUX)
    // The notifier goes before the socket it watches.
    delete notifier_;
    if (netlink_ >= 0)
        ::close(netlink_);
#endif
}

ConnectivityKind
RouteNetworkStateSource::kindOf(const QByteArray* ipv4Routes, const QByteArray* ipv6Routes,
                                const std::function<ConnectivityKind(const QString&)>& linkKind) {
    // Without a table to read the machine cannot tell, and must not be taken to be offline.
    if (!ipv4Routes && !ipv6Routes)
        return ConnectivityKind::other;
    QStringList links;
    if (ipv4Routes)
        links << ipv4DefaultLinks(*ipv4Routes);
    if (ipv6Routes)
        links << ipv6DefaultLinks(*ipv6Routes);
    if (links.isEmpty())
        return ConnectivityKind::none;
    ConnectivityKind best = ConnectivityKind::other;
    for (const QString& link : links) {
        const ConnectivityKind kind = linkKind(link);
        if (rank(kind) > rank(best))
            best = kind;
    }
    return best;
}

ConnectivityKind RouteNetworkStateSource::linkKindOf(const QString& sysNet, const QString& link) {
    // A name from the route table never leaves the links folder.
    if (link.isEmpty() || link.contains(QLatin1Char('/')) || link.startsWith(QLatin1Char('.')))
        return ConnectivityKind::other;
    const QDir dir(sysNet + QLatin1Char('/') + link);
    if (dir.exists(QStringLiteral("wireless")) || dir.exists(QStringLiteral("phy80211")))
        return ConnectivityKind::wifi;
    if (dir.exists(QStringLiteral("tun_flags")))
        return ConnectivityKind::vpn;
    const QByteArray type = readAll(dir.filePath(QStringLiteral("type"))).value_or(QByteArray()).trimmed();
    if (type == "1") // ARPHRD_ETHER
        return ConnectivityKind::ethernet;
    if (type == "512") // ARPHRD_PPP: a modem's data link
        return ConnectivityKind::mobile;
    if (type == "65534") // ARPHRD_NONE: tunnels such as WireGuard
        return ConnectivityKind::vpn;
    return ConnectivityKind::other;
}

ConnectivityKind RouteNetworkStateSource::current() const {
    const std::optional<QByteArray> v4 = readAll(procNet_ + QStringLiteral("/route"));
    const std::optional<QByteArray> v6 = readAll(procNet_ + QStringLiteral("/ipv6_route"));
    return kindOf(v4 ? &*v4 : nullptr, v6 ? &*v6 : nullptr,
                  [this](const QString& link) { return linkKindOf(sysNet_, link); });
}

void RouteNetworkStateSource::reportIfChanged() {
    const ConnectivityKind kind = current();
    if (reportedOnce_ && kind == last_)
        return;
    reportedOnce_ = true;
    last_ = kind;
    Q_EMIT reported(kind);
}

void RouteNetworkStateSource::start() {
    settle_ = new QTimer(this);
    settle_->setSingleShot(true);
    connect(settle_, &QTimer::timeout, this, &RouteNetworkStateSource::reportIfChanged);
#if defined(Q_OS_LINUX)
    netlink_ = ::socket(AF_NETLINK, SOCK_RAW | SOCK_NONBLOCK | SOCK_CLOEXEC, NETLINK_ROUTE);
    if (netlink_ >= 0) {
        sockaddr_nl address{};
        address.nl_family = AF_NETLINK;
        address.nl_groups = RTMGRP_LINK | RTMGRP_IPV4_ROUTE | RTMGRP_IPV6_ROUTE;
        if (::bind(netlink_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
            ::close(netlink_);
            netlink_ = -1;
        }
    }
    if (netlink_ >= 0) {
        notifier_ = new QSocketNotifier(netlink_, QSocketNotifier::Read, this);
        connect(notifier_, &QSocketNotifier::activated, this, &RouteNetworkStateSource::drainNetlink);
    }
#endif
    if (netlink_ < 0) {
        settle_->setSingleShot(false);
        settle_->start(pollMs);
    }
    // Reported from the event loop, like every later report.
    QTimer::singleShot(0, this, &RouteNetworkStateSource::reportIfChanged);
}

void RouteNetworkStateSource::drainNetlink() {
#if defined(Q_OS_LINUX)
    // The messages only say that something changed; the tables say what.
    char buffer[8192];
    while (::recv(netlink_, buffer, sizeof buffer, 0) > 0) {
    }
#endif
    settle_->start(settleMs);
}

#pragma once

#include <QObject>

#include <memory>

// The kinds of connection the system reports.
enum class ConnectivityKind { wifi, mobile, ethernet, bluetooth, vpn, other, none };

// Reports the machine's connectivity: once with the current state when started (when the system
// knows it), then on every change. Lives on the UI thread.
class NetworkStateSource : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~NetworkStateSource() override = default;

    virtual void start() = 0;

    // The kernel's routing table; where it cannot be read, a working connection of kind other.
    static std::unique_ptr<NetworkStateSource> createDefault();

Q_SIGNALS:
    void reported(ConnectivityKind kind);
};

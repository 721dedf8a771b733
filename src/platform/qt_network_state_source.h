#pragma once

#include "platform/network_state_source.h"

#include <QNetworkInformation>

// Connectivity from Qt's network information backends (NetworkManager on Linux, the network list
// manager on Windows).
class QtNetworkStateSource : public NetworkStateSource {
    Q_OBJECT
public:
    using NetworkStateSource::NetworkStateSource;

    // Without a backend (a machine without NetworkManager, such as a build server) nothing would
    // ever be reported and every failed request would read as "no network": the machine is then
    // taken to be connected, of kind other.
    void start() override;

    static ConnectivityKind kindOf(QNetworkInformation::Reachability reachability,
                                   QNetworkInformation::TransportMedium medium);

private:
    void reportCurrent();
};

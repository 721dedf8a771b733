/*
 * Lets a test emit connectivity reports by hand, started or not, and notes whether start() was
 * called.
 */
#pragma once

#include "platform/network_state_source.h"

// Connectivity reports made by the test.
class FakeNetworkStateSource : public NetworkStateSource {
    Q_OBJECT
public:
    using NetworkStateSource::NetworkStateSource;

    void start() override { started = true; }
    void report(ConnectivityKind kind) { Q_EMIT reported(kind); }

    bool started = false;
};

#include "platform/network_state_source.h"

#include "platform/qt_network_state_source.h"

std::unique_ptr<NetworkStateSource> NetworkStateSource::createDefault() {
    return std::make_unique<QtNetworkStateSource>();
}

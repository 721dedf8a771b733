/*
 * Makes the default connectivity source, the one based on routes.
 */
#include "platform/network_state_source.h"

#include "platform/route_network_state_source.h"

std::unique_ptr<NetworkStateSource> NetworkStateSource::createDefault() {
    return std::make_unique<RouteNetworkStateSource>();
}

/*
 * Works out the link settings that depend on the machine: beacon port and address come from the
 * platform settings, and an empty address is replaced by the broadcast address of a suitable
 * network interface.
 */
#include "platform/net/peer_link_config.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>

#include "platform/settings/platform_settings.h"

namespace net {

std::string localBroadcastAddress() {
    ifaddrs* list = nullptr;
    if (::getifaddrs(&list) != 0) return "255.255.255.255";
    std::string found = "255.255.255.255";
    for (ifaddrs* i = list; i != nullptr; i = i->ifa_next) {
        // An interface can be listed without an address, so the null check has to come before the
        // family is read.
        if (i->ifa_addr == nullptr || i->ifa_addr->sa_family != AF_INET || i->ifa_broadaddr == nullptr) continue;
        if (!(i->ifa_flags & IFF_UP) || (i->ifa_flags & IFF_LOOPBACK) || !(i->ifa_flags & IFF_BROADCAST)) continue;
        char text[INET_ADDRSTRLEN] = {};
        ::inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(i->ifa_broadaddr)->sin_addr, text, sizeof text);
        found = text;
        break;
    }
    ::freeifaddrs(list);
    return found;
}

PeerLinkConfig PeerLinkConfig::fromPlatform() {
    const auto platform = settings::platform();
    PeerLinkConfig config;
    config.beaconAddress = platform->peerBeaconAddress().empty() ? localBroadcastAddress() : platform->peerBeaconAddress();
    config.beaconPort = platform->peerBeaconPort();
    return config;
}

}  // namespace net

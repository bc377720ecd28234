#pragma once

// The one place that knows which socket headers a platform has. Socket layer
// implementations include this; the portable core never does.

#include "Ipv4Endpoint.h"

#include <cstring>
#include <string>

#ifdef _WIN32
// winsock2.h before windows.h, whatever the include sorting says.
#include <winsock2.h>
#include <ws2tcpip.h>

#include <windows.h>

using NativeSocket = SOCKET;
inline constexpr NativeSocket kNativeInvalidSocket = INVALID_SOCKET;
#else
#include <arpa/inet.h>
#include <cerrno>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using NativeSocket = int;
inline constexpr NativeSocket kNativeInvalidSocket = -1;
#endif

// Host-order endpoint to the platform's sockaddr_in: zeroed, AF_INET, network order.
inline sockaddr_in ToSockaddr(const Ipv4Endpoint& endpoint)
{
    sockaddr_in address;
    std::memset(&address, 0, sizeof address);
    address.sin_family = AF_INET;
    address.sin_port = htons(endpoint.port);
    address.sin_addr.s_addr = htonl(endpoint.address);
    return address;
}

inline Ipv4Endpoint FromSockaddr(const sockaddr_in& address)
{
    return Ipv4Endpoint{ntohl(address.sin_addr.s_addr), ntohs(address.sin_port)};
}

// The first IPv4 address that the local host's own name resolves to.
inline bool LookUpLocalAddressText(std::string& text)
{
    char name[260] = {};
    if (gethostname(name, sizeof name - 1) != 0)
        return false;
    addrinfo hints;
    std::memset(&hints, 0, sizeof hints);
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_DGRAM;
    addrinfo* found = nullptr;
    if (getaddrinfo(name, nullptr, &hints, &found) != 0 || found == nullptr)
        return false;
    sockaddr_in first;
    std::memcpy(&first, found->ai_addr, sizeof first);
    freeaddrinfo(found);
    text = FormatDottedIpv4(ntohl(first.sin_addr.s_addr));
    return true;
}

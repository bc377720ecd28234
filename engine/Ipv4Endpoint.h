#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// An IPv4 address and UDP port, both in host order: a.b.c.d is
// (a << 24) | (b << 16) | (c << 8) | d. The portable core speaks this type;
// only the socket layers convert it to and from sockaddr_in.
struct Ipv4Endpoint {
    std::uint32_t address = 0;
    std::uint16_t port = 0;

    friend bool operator==(const Ipv4Endpoint&, const Ipv4Endpoint&) = default;
};

// Strict dotted-decimal parse: four fields of 1 to 3 digits, each 0..255,
// nothing else (no host names, no octal or hex forms, no surrounding blanks).
std::optional<std::uint32_t> ParseDottedIpv4(std::string_view text);

// "a.b.c.d" for a host-order address.
std::string FormatDottedIpv4(std::uint32_t address);

// "a.b.c.d:port".
std::string FormatEndpoint(const Ipv4Endpoint& endpoint);

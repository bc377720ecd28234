/*
 * Converts between dotted-decimal text and host-order IPv4 addresses: ParseDottedIpv4 shifts each
 * field into the low byte, and the format functions undo that shift, FormatEndpoint adding
 * ":port".
 */
#include "Ipv4Endpoint.h"

#include <cstdio>

std::optional<std::uint32_t> ParseDottedIpv4(std::string_view text)
{
    std::uint32_t address = 0;
    std::size_t pos = 0;
    for (int field = 0; field < 4; ++field) {
        if (field > 0) {
            if (pos >= text.size() || text[pos] != '.')
                return std::nullopt;
            ++pos;
        }
        unsigned value = 0;
        std::size_t digits = 0;
        // Stopping at four digits keeps value small; a fourth digit then fails below. "010" reads
        // as decimal 10.
        while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9' && digits < 4) {
            value = value * 10 + static_cast<unsigned>(text[pos] - '0');
            ++pos;
            ++digits;
        }
        if (digits == 0 || digits > 3 || value > 255)
            return std::nullopt;
        address = (address << 8) | value;
    }
    if (pos != text.size())
        return std::nullopt;
    return address;
}

std::string FormatDottedIpv4(std::uint32_t address)
{
    char text[16];
    std::snprintf(text, sizeof text, "%u.%u.%u.%u", (address >> 24) & 0xFFu, (address >> 16) & 0xFFu,
                  (address >> 8) & 0xFFu, address & 0xFFu);
    return text;
}

std::string FormatEndpoint(const Ipv4Endpoint& endpoint)
{
    return FormatDottedIpv4(endpoint.address) + ":" + std::to_string(endpoint.port);
}

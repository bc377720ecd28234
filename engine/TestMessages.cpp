/*
 * Packs and reads the program's datagrams. Every message starts with a big-endian header: a 2-byte
 * length, then a 4-byte type. The builders return fixed-size, zero-filled arrays whose length
 * field equals their size. The readers check the buffer size before touching any byte, and return
 * nullopt, 0 or false when it is short.
 */
#include "TestMessages.h"

namespace {

void PutHeader(std::uint8_t* out, std::uint16_t length, std::uint32_t type)
{
    // Big-endian: a length of 300 is written 0x01 0x2C.
    out[0] = static_cast<std::uint8_t>(length >> 8);
    out[1] = static_cast<std::uint8_t>(length);
    out[2] = static_cast<std::uint8_t>(type >> 24);
    out[3] = static_cast<std::uint8_t>(type >> 16);
    out[4] = static_cast<std::uint8_t>(type >> 8);
    out[5] = static_cast<std::uint8_t>(type);
}

std::uint32_t Get32(const std::uint8_t* p)
{
    return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3];
}

template <std::size_t N> std::array<std::uint8_t, N> HeaderOnly(std::uint32_t type)
{
    // Zero-filled, so any bytes after the header are 0.
    std::array<std::uint8_t, N> message{};
    PutHeader(message.data(), static_cast<std::uint16_t>(N), type);
    return message;
}

} // namespace

std::array<std::uint8_t, kServerTestSize> BuildServerTest()
{
    return HeaderOnly<kServerTestSize>(MSG_SERVER_TEST);
}

std::array<std::uint8_t, kPeerAckSize> BuildPeerAck()
{
    return HeaderOnly<kPeerAckSize>(MSG_PEER_ACK);
}

std::array<std::uint8_t, kPeerDataSize> BuildPeerData()
{
    return HeaderOnly<kPeerDataSize>(MSG_PEER_DATA);
}

std::array<std::uint8_t, kPeerProbeSize> BuildPeerProbe()
{
    std::array<std::uint8_t, kPeerProbeSize> message{};
    PutHeader(message.data(), kPeerProbeSize, MSG_PEER_PROBE);
    for (std::size_t i = 0; i < kPeerProbePattern.size(); ++i)
        message[kHeaderSize + i] = kPeerProbePattern[i];
    return message;
}

std::array<std::uint8_t, kServerReplySize> BuildServerReply(const ServerReply& reply)
{
    std::array<std::uint8_t, kServerReplySize> message{};
    PutHeader(message.data(), kServerReplySize, MSG_SERVER_REPLY);
    // Layout after the header: availability byte at 6, address at 7 to 10 and port at 11 to 12,
    // both big-endian; port 5000 becomes 0x13 0x88.
    message[6] = reply.available ? 1 : 0;
    const std::uint32_t a = reply.testServer.address;
    message[7] = static_cast<std::uint8_t>(a >> 24);
    message[8] = static_cast<std::uint8_t>(a >> 16);
    message[9] = static_cast<std::uint8_t>(a >> 8);
    message[10] = static_cast<std::uint8_t>(a);
    message[11] = static_cast<std::uint8_t>(reply.testServer.port >> 8);
    message[12] = static_cast<std::uint8_t>(reply.testServer.port);
    return message;
}

std::uint16_t ReadMessageLength(ByteView message)
{
    if (message.size() < 2)
        return 0;
    // Gives 0 for fewer than two bytes; otherwise the value is whatever the sender wrote, not
    // checked against the buffer size.
    return static_cast<std::uint16_t>((message[0] << 8) | message[1]);
}

std::optional<std::uint32_t> ReadMessageType(ByteView datagram)
{
    if (datagram.size() < kHeaderSize)
        return std::nullopt;
    return Get32(datagram.data() + 2);
}

std::optional<ServerReply> ReadServerReply(ByteView datagram)
{
    // Only the size is checked, not the type field.
    if (datagram.size() < kServerReplySize)
        return std::nullopt;
    ServerReply reply;
    // Any nonzero byte counts as available.
    reply.available = datagram[6] != 0;
    reply.testServer.address = Get32(datagram.data() + 7);
    reply.testServer.port = static_cast<std::uint16_t>((datagram[11] << 8) | datagram[12]);
    return reply;
}

bool HasPeerProbePattern(ByteView datagram)
{
    // Longer datagrams pass; only the pattern bytes after the header are compared, not the header
    // itself.
    if (datagram.size() < kPeerProbeSize)
        return false;
    for (std::size_t i = 0; i < kPeerProbePattern.size(); ++i)
        if (datagram[kHeaderSize + i] != kPeerProbePattern[i])
            return false;
    return true;
}

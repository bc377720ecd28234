#pragma once

// The test protocol's datagrams as pure functions over bytes: no socket, no
// clock, no log. Shared by the client engine and the server.
//
// Every datagram starts with a 6-byte header: a 2-byte total length and a
// 4-byte type, both big-endian.

#include "Ipv4Endpoint.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

inline constexpr std::uint32_t MSG_SERVER_TEST = 0x00001300;  // program -> server
inline constexpr std::uint32_t MSG_SERVER_REPLY = 0x10001300; // server -> program
inline constexpr std::uint32_t MSG_PEER_PROBE = 0x00000900;   // program -> test server
inline constexpr std::uint32_t MSG_PEER_DATA = 0x00000330;    // test server -> program
inline constexpr std::uint32_t MSG_PEER_ACK = 0x20000330;     // program -> sender of the data

inline constexpr std::size_t kHeaderSize = 6;
inline constexpr std::size_t kServerTestSize = 6;
inline constexpr std::size_t kServerReplySize = 13;
inline constexpr std::size_t kPeerProbeSize = 12;
inline constexpr std::size_t kPeerDataSize = 6;
inline constexpr std::size_t kPeerAckSize = 6;

// Every received datagram is read into a buffer of this size.
inline constexpr std::size_t kReceiveBufferSize = 1024;

// The fixed pattern that every probe carries and the test server checks.
inline constexpr std::array<std::uint8_t, 6> kPeerProbePattern = {0x54, 0x4C, 0x56, 0x52, 0x50, 0x42};

using ByteView = std::span<const std::uint8_t>;

// What the program reads out of a MSG_SERVER_REPLY.
struct ServerReply {
    bool available = false;  // byte 6 non-zero
    Ipv4Endpoint testServer; // bytes 7..10 address, 11..12 port, big-endian
};

std::array<std::uint8_t, kServerTestSize> BuildServerTest();
std::array<std::uint8_t, kPeerProbeSize> BuildPeerProbe();
std::array<std::uint8_t, kPeerAckSize> BuildPeerAck();
std::array<std::uint8_t, kServerReplySize> BuildServerReply(const ServerReply& reply);
std::array<std::uint8_t, kPeerDataSize> BuildPeerData();

// The length field of a message: how many bytes of it go on the wire.
std::uint16_t ReadMessageLength(ByteView message);

// The type of a received datagram, or nothing when fewer than 6 bytes arrived.
// Never reads past the bytes given.
std::optional<std::uint32_t> ReadMessageType(ByteView datagram);

// The reply's fields, or nothing when fewer than 13 bytes arrived. Bytes after
// offset 12 and the length field are ignored.
std::optional<ServerReply> ReadServerReply(ByteView datagram);

// Whether a received probe carries the agreed pattern (server side check).
bool HasPeerProbePattern(ByteView datagram);

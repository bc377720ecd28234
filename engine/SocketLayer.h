#pragma once

// The narrow socket seam the test run talks through. The run never sees a
// platform socket header: Winsock, POSIX sockets and the test fake each
// implement this interface, and CMake picks the implementation per target.

#include "Ipv4Endpoint.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

// An open socket as an opaque integer. Winsock's SOCKET fits unchanged; a
// POSIX descriptor is widened. kInvalidSocket matches INVALID_SOCKET.
using SocketHandle = std::uintptr_t;
inline constexpr SocketHandle kInvalidSocket = ~SocketHandle{0};

// Where readiness is reported: on Windows the HWND that receives
// WM_SOCKET_NOTIFY; other layers may ignore it.
using NotifyTarget = std::uintptr_t;

// Result of a failed send or receive (SOCKET_ERROR).
inline constexpr int kSocketError = -1;

// Error numbers use Winsock's numbering on every platform so that the run can
// tell them apart the same way everywhere.
inline constexpr int kErrorWouldBlock = 10035;      // WSAEWOULDBLOCK
inline constexpr int kErrorMessageTooLong = 10040;  // WSAEMSGSIZE: datagram larger than the buffer
inline constexpr int kErrorAddressInUse = 10048;    // WSAEADDRINUSE
inline constexpr int kErrorConnectionReset = 10054; // WSAECONNRESET: ICMP port unreachable
inline constexpr int kErrorNotSocket = 10038;       // WSAENOTSOCK
inline constexpr int kErrorInvalidArgument = 10022; // WSAEINVAL: also used for errors without a closer match

class SocketLayer {
public:
    virtual ~SocketLayer() = default;

    // WSAStartup / WSACleanup. Every successful Startup is paired with one Cleanup.
    virtual bool Startup() = 0;
    virtual void Cleanup() = 0;

    // A UDP socket, or kInvalidSocket.
    virtual SocketHandle OpenUdp() = 0;
    // Binds to any local address and the given port (host order).
    virtual bool Bind(SocketHandle socket, std::uint16_t localPort) = 0;
    // Bytes sent, or kSocketError.
    virtual int SendTo(SocketHandle socket, std::span<const std::uint8_t> data, const Ipv4Endpoint& to) = 0;
    // Reads one datagram into buffer; bytes received, or kSocketError. A
    // datagram longer than the buffer is an error (kErrorMessageTooLong).
    virtual int ReceiveFrom(SocketHandle socket, std::span<std::uint8_t> buffer, Ipv4Endpoint& from) = 0;
    // The error of the last failed call, in Winsock numbering.
    virtual int LastError() = 0;
    virtual void Close(SocketHandle socket) = 0;

    // Dotted text of the first IPv4 address of the local host's name; false
    // when none is found.
    virtual bool LocalAddressText(std::string& text) = 0;

    // Start or stop FD_READ notifications for the socket onto the target.
    virtual bool StartReadNotify(SocketHandle socket, NotifyTarget target) = 0;
    virtual void StopReadNotify(SocketHandle socket, NotifyTarget target) = 0;
};

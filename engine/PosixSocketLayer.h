#pragma once

// The socket seam over POSIX sockets (Linux). Readiness is not pushed
// anywhere: the event loop asks which sockets are watched and polls them.
// Errors are reported in Winsock numbering, and the two places where Linux
// behaves differently from Winsock on an unconnected UDP socket are evened
// out: an ICMP port-unreachable answer is read as 10054, and a datagram
// longer than the buffer as 10040.

#include "SocketLayer.h"

#include <map>
#include <vector>

class PosixSocketLayer final : public SocketLayer {
public:
    bool Startup() override;
    void Cleanup() override;
    SocketHandle OpenUdp() override;
    bool Bind(SocketHandle socket, std::uint16_t localPort) override;
    int SendTo(SocketHandle socket, std::span<const std::uint8_t> data, const Ipv4Endpoint& to) override;
    int ReceiveFrom(SocketHandle socket, std::span<std::uint8_t> buffer, Ipv4Endpoint& from) override;
    int LastError() override { return m_lastError; }
    void Close(SocketHandle socket) override;
    bool LocalAddressText(std::string& text) override;
    bool StartReadNotify(SocketHandle socket, NotifyTarget target) override;
    void StopReadNotify(SocketHandle socket, NotifyTarget target) override;

    // Sockets whose readiness is to be reported, in registration order.
    std::vector<SocketHandle> WatchedSockets() const;
    // Successful Startup calls not yet cleaned up.
    int StartupCount() const { return m_startups; }

    // errno to Winsock numbering.
    static int TranslateErrno(int error);

private:
    bool TakeQueuedIcmpError(int fd);

    int m_lastError = 0;
    int m_startups = 0;
    std::map<SocketHandle, NotifyTarget> m_watched;
};

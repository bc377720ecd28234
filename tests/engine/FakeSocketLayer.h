#pragma once

// A scripted socket layer for driving TestRun without a network: datagrams
// and read errors are queued by the test, every call is recorded, and each
// platform failure the run handles can be injected.

#include "SocketLayer.h"

#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

class FakeSocketLayer final : public SocketLayer {
public:
    struct Sent {
        SocketHandle socket;
        std::vector<std::uint8_t> bytes;
        Ipv4Endpoint to;
        long long atMs;
    };
    struct Incoming {
        std::vector<std::uint8_t> bytes;
        Ipv4Endpoint from;
        int error = 0; // non-zero: the read fails with this Winsock error
    };
    struct SocketRecord {
        bool open = true;
        bool bound = false;
        std::uint16_t port = 0;
        bool notifying = false;
        NotifyTarget target = 0;
        std::deque<Incoming> queue;
    };

    // Failure injection.
    bool failStartup = false;
    bool failOpen = false;
    bool failBind = false;
    bool failNotify = false;
    bool haveLocalAddress = true;
    std::string localAddress = "192.0.2.2";
    // Result of the n-th SendTo (0-based) in place of the full count; unset: the full count.
    std::function<std::optional<int>(std::size_t index, const Sent&)> sendResult;
    int sendError = 10051;

    // The virtual time stamped on sends.
    const long long* clockMs = nullptr;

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

    // Queues a datagram or a read error for the socket.
    void Queue(SocketHandle socket, Incoming incoming);

    // Record of what happened.
    int startups = 0;
    int cleanups = 0;
    int receives = 0;
    std::vector<Sent> sent;
    std::vector<std::string> calls; // "Startup", "Close(3)", "StopReadNotify(3)", ...
    std::map<SocketHandle, SocketRecord> sockets;

    bool IsOpen(SocketHandle socket) const;
    bool IsNotifying(SocketHandle socket) const;
    int OpenSocketCount() const;
    // The sent datagrams of one message type, in order.
    std::vector<Sent> SentOfType(std::uint32_t type) const;

private:
    SocketHandle m_next = 100;
    int m_lastError = 0;
};

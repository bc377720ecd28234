#pragma once

// Datagrams the handler wants sent, queued in a fixed array and handed to the
// sink in batches (one sendmmsg per socket in the daemon).

#include "Ipv4Endpoint.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

// Which of this process's sockets a datagram arrived on or leaves from.
enum class SocketRole : std::uint8_t {
    Server,    // the server's port
    Test,      // the test server's port
    TestOther, // the test server's second port, for the other-port policy
};

struct OutDatagram {
    SocketRole via = SocketRole::Server;
    Ipv4Endpoint to;
    std::uint8_t length = 0;
    std::array<std::uint8_t, 13> bytes{};
};

class OutboxSink {
public:
    virtual void Send(std::span<const OutDatagram> datagrams) = 0;

protected:
    ~OutboxSink() = default;
};

class Outbox {
public:
    static constexpr std::size_t kCapacity = 64;

    explicit Outbox(OutboxSink& sink) : m_sink(sink) {}

    void Push(SocketRole via, const Ipv4Endpoint& to, std::span<const std::uint8_t> bytes)
    {
        if (m_count == kCapacity)
            Flush();
        OutDatagram& d = m_items[m_count++];
        d.via = via;
        d.to = to;
        d.length = static_cast<std::uint8_t>(bytes.size() < d.bytes.size() ? bytes.size() : d.bytes.size());
        for (std::size_t i = 0; i < d.length; ++i)
            d.bytes[i] = bytes[i];
    }

    void Flush()
    {
        if (m_count > 0)
            m_sink.Send(std::span<const OutDatagram>(m_items.data(), m_count));
        m_count = 0;
    }

private:
    OutboxSink& m_sink;
    std::array<OutDatagram, kCapacity> m_items{};
    std::size_t m_count = 0;
};

#pragma once

// The test server that replies name, shared by all workers and changed at run
// time (a reload can mark it down). Packed into one atomic word so that the
// reply path reads it without a lock.

#include "Ipv4Endpoint.h"

#include <atomic>
#include <cstdint>

class ReplyTarget {
public:
    struct Value {
        bool available = false;
        Ipv4Endpoint testServer;
    };

    void Set(const Value& value)
    {
        const std::uint64_t packed = (value.available ? (std::uint64_t{1} << 48) : 0) |
                                     (std::uint64_t{value.testServer.address} << 16) | value.testServer.port;
        m_packed.store(packed, std::memory_order_relaxed);
    }

    Value Get() const
    {
        const std::uint64_t packed = m_packed.load(std::memory_order_relaxed);
        Value value;
        value.available = (packed >> 48) != 0;
        value.testServer.address = static_cast<std::uint32_t>(packed >> 16);
        value.testServer.port = static_cast<std::uint16_t>(packed);
        return value;
    }

private:
    std::atomic<std::uint64_t> m_packed{0};
};

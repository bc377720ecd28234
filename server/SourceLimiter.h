#pragma once

// Per source address, a token bucket of datagrams this server may send to
// that address. Each reply and each data datagram costs one token, so a
// spoofed flood aimed at one victim yields at most `ratePerSecond` small
// datagrams a second toward it after the first `burst`.

#include "BoundedTable.h"

#include <cstdint>

class SourceLimiter {
public:
    SourceLimiter(std::uint32_t ratePerSecond, std::uint32_t burst, std::size_t maxSources, std::uint64_t salt);

    // Takes one token from the address's bucket; false when it is empty.
    // evicted tells whether a new bucket pushed out another source's.
    bool TryConsume(std::uint32_t address, std::uint64_t nowMs, bool& evicted);

    std::size_t Capacity() const { return m_buckets.Capacity(); }
    void Prefetch(std::uint32_t address) const { m_buckets.Prefetch(address); }

private:
    // Refilled lazily from the time the bucket was last used, which the
    // table keeps; 4 bytes a bucket keep a set of four within two cache lines.
    struct Bucket {
        std::uint32_t milliTokens = 0; // tokens x 1000
    };

    std::uint64_t m_ratePerSecond;
    std::uint64_t m_burstMilli;
    BoundedTable<Bucket> m_buckets;
};

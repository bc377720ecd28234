#pragma once

// Counters per datagram kind and per drop reason. Each worker owns one set
// and is its only writer; the metrics endpoint sums the sets while they run,
// so the cells are relaxed atomics (plain loads and stores on x86).

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>

enum class Counter : std::size_t {
    ReceivedServerTest,
    ReceivedPeerProbe,
    ReceivedPeerAck,
    SentReplyAvailable,
    SentReplyUnavailable,
    SentPeerData,
    DroppedTooShort,
    DroppedOversized,
    DroppedBadLength,
    DroppedUnknownType,
    DroppedWrongPort,
    DroppedBadPattern,
    DroppedBadSource,
    DroppedRateLimited,
    DroppedUnreferred,
    DroppedNoSession,
    DataSkippedRateLimited,
    SendFailed,
    EvictedSource,
    EvictedReferral,
    EvictedTest,
    TestAcked,
    TestNoAck,
    TestNoProbe,
    TestUnavailable,
    TestReferred,
    Count
};

inline constexpr std::size_t kCounterCount = static_cast<std::size_t>(Counter::Count);

// How a counter shows in the Prometheus text: metric name, label, value.
struct CounterDescription {
    const char* metric;
    const char* label;
    const char* value;
};

const CounterDescription& DescribeCounter(Counter counter);

class alignas(64) ServerCounters {
public:
    void Add(Counter counter, std::uint64_t n = 1)
    {
        auto& cell = m_cells[static_cast<std::size_t>(counter)];
        cell.store(cell.load(std::memory_order_relaxed) + n, std::memory_order_relaxed);
    }

    std::uint64_t Get(Counter counter) const
    {
        return m_cells[static_cast<std::size_t>(counter)].load(std::memory_order_relaxed);
    }

private:
    std::array<std::atomic<std::uint64_t>, kCounterCount> m_cells{};
};

/*
 * Tests a per-address token bucket. TryConsume spends one token for an address at a millisecond
 * time, with tokens refilling at the rate up to the burst. It reports through an out flag when a
 * new address evicted another entry from the bounded table.
 */
#include "SourceLimiter.h"

#include <gtest/gtest.h>

namespace {

// Calls TryConsume perMs times at each millisecond in the range from fromMs up to but excluding
// toMs, and returns how many calls succeeded.
int CountAllowed(SourceLimiter& limiter, std::uint32_t address, std::uint64_t fromMs, std::uint64_t toMs, int perMs)
{
    int allowed = 0;
    bool evicted = false;
    for (std::uint64_t t = fromMs; t < toMs; ++t)
        for (int i = 0; i < perMs; ++i)
            allowed += limiter.TryConsume(address, t, evicted) ? 1 : 0;
    return allowed;
}

} // namespace

TEST(SourceLimiter, BurstThenRate)
{
    SourceLimiter limiter(20, 60, 1024, 99);
    // A flood of 10 datagrams per ms for 10 s from one address.
    const int allowed = CountAllowed(limiter, 0x0A000001, 0, 10000, 10);
    // 60 at once, then 20 per second for 10 s.
    EXPECT_GE(allowed, 60 + 199);
    EXPECT_LE(allowed, 60 + 200);
}

TEST(SourceLimiter, AddressesHaveSeparateBuckets)
{
    SourceLimiter limiter(1, 3, 1024, 99);
    bool evicted = false;
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(limiter.TryConsume(1, 0, evicted));
    EXPECT_FALSE(limiter.TryConsume(1, 0, evicted));
    EXPECT_TRUE(limiter.TryConsume(2, 0, evicted)) << "another address still has its burst";
    // At 999 ms only 0.999 of a token has refilled at one per second. The token is complete at
    // 1000.
    EXPECT_FALSE(limiter.TryConsume(1, 999, evicted));
    EXPECT_TRUE(limiter.TryConsume(1, 1000, evicted)) << "one token a second";
}

TEST(SourceLimiter, IdleBucketRefillsOnlyUpToTheBurst)
{
    SourceLimiter limiter(100, 5, 1024, 99);
    EXPECT_EQ(CountAllowed(limiter, 7, 0, 1, 100), 5);
    // An hour of idle time would refill far more than 5 tokens at 100 per second, but the bucket
    // stops at the burst.
    EXPECT_EQ(CountAllowed(limiter, 7, 3600000, 3600001, 100), 5) << "an hour idle still gives only the burst";
}

TEST(SourceLimiter, ManySourcesEvictButStayBounded)
{
    SourceLimiter limiter(20, 60, 64, 5);
    int evictions = 0;
    bool evicted = false;
    for (std::uint32_t a = 1; a <= 1000; ++a) {
        // Each address arrives at its own time and always gets its first token. Past 64 entries,
        // each new address evicts one, so 936 evictions occur.
        EXPECT_TRUE(limiter.TryConsume(a, a, evicted));
        evictions += evicted ? 1 : 0;
    }
    EXPECT_EQ(limiter.Capacity(), 64u);
    EXPECT_EQ(evictions, 1000 - 64);
}

/*
 * A per-address token bucket in a bounded table, counted in thousandths of a token so that short
 * gaps between datagrams still add partial credit.
 */
#include "SourceLimiter.h"

#include <algorithm>

// Clamping burst to a million tokens keeps the stored milli-tokens within the 32-bit Bucket field.
SourceLimiter::SourceLimiter(std::uint32_t ratePerSecond, std::uint32_t burst, std::size_t maxSources,
                             std::uint64_t salt)
    : m_ratePerSecond(ratePerSecond), m_burstMilli(std::uint64_t{std::clamp<std::uint32_t>(burst, 1, 1000000)} * 1000),
      m_buckets(maxSources, salt)
{
}

bool SourceLimiter::TryConsume(std::uint32_t address, std::uint64_t nowMs, bool& evicted)
{
    bool inserted = false;
    std::uint64_t lastUseMs = nowMs;
    Bucket& bucket = m_buckets.FindOrInsert(address, nowMs, inserted, evicted, &lastUseMs);
    std::uint64_t milliTokens = bucket.milliTokens;
    // A new bucket starts full. An old one gains the elapsed milliseconds times the rate, capped
    // at the burst: at rate 20, a gap of 150 ms adds 3000, which is three tokens.
    if (inserted)
        milliTokens = m_burstMilli;
    else if (nowMs > lastUseMs)
        // rate tokens per second is rate milli-tokens per millisecond.
        milliTokens = std::min(m_burstMilli,
                               milliTokens + std::min<std::uint64_t>(nowMs - lastUseMs, 1u << 30) * m_ratePerSecond);
    const bool allowed = milliTokens >= 1000;
    if (allowed)
        milliTokens -= 1000;
    bucket.milliTokens = static_cast<std::uint32_t>(milliTokens);
    return allowed;
}

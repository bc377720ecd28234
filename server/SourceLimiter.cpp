#include "SourceLimiter.h"

#include <algorithm>

SourceLimiter::SourceLimiter(std::uint32_t ratePerSecond, std::uint32_t burst, std::size_t maxSources,
                             std::uint64_t salt)
    : m_ratePerSecond(ratePerSecond), m_burstMilli(std::uint64_t{std::max<std::uint32_t>(burst, 1)} * 1000),
      m_buckets(maxSources, salt)
{
}

bool SourceLimiter::TryConsume(std::uint32_t address, std::uint64_t nowMs, bool& evicted)
{
    bool inserted = false;
    Bucket& bucket = m_buckets.FindOrInsert(address, nowMs, inserted, evicted);
    if (inserted) {
        bucket.milliTokens = m_burstMilli;
        bucket.refilledAtMs = nowMs;
    } else if (nowMs > bucket.refilledAtMs) {
        // rate tokens per second is rate milli-tokens per millisecond.
        const std::uint64_t gained = (nowMs - bucket.refilledAtMs) * m_ratePerSecond;
        bucket.milliTokens = std::min(m_burstMilli, bucket.milliTokens + gained);
        bucket.refilledAtMs = nowMs;
    }
    if (bucket.milliTokens < 1000)
        return false;
    bucket.milliTokens -= 1000;
    return true;
}

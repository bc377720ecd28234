/*
 * Maps each Counter to how it appears in the Prometheus text: a shared metric name plus one label
 * and its value, so related counters such as every drop reason form one labelled metric family.
 */
#include "ServerCounters.h"

namespace {

// Rows must stay in the order of the Counter enum, because DescribeCounter indexes by the enum's
// value; a row left out at the end would hold null pointers rather than fail to compile.
constexpr CounterDescription kDescriptions[kCounterCount] = {
    {"talvora_received_total", "kind", "server_test"},
    {"talvora_received_total", "kind", "peer_probe"},
    {"talvora_received_total", "kind", "peer_ack"},
    {"talvora_sent_total", "kind", "server_reply_available"},
    {"talvora_sent_total", "kind", "server_reply_unavailable"},
    {"talvora_sent_total", "kind", "peer_data"},
    {"talvora_dropped_total", "reason", "too_short"},
    {"talvora_dropped_total", "reason", "oversized"},
    {"talvora_dropped_total", "reason", "bad_length"},
    {"talvora_dropped_total", "reason", "unknown_type"},
    {"talvora_dropped_total", "reason", "wrong_port"},
    {"talvora_dropped_total", "reason", "bad_pattern"},
    {"talvora_dropped_total", "reason", "bad_source"},
    {"talvora_dropped_total", "reason", "rate_limited"},
    {"talvora_dropped_total", "reason", "unreferred"},
    {"talvora_dropped_total", "reason", "no_test"},
    {"talvora_data_skipped_total", "reason", "rate_limited"},
    {"talvora_send_failed_total", "kind", "any"},
    {"talvora_evicted_total", "table", "sources"},
    {"talvora_evicted_total", "table", "referrals"},
    {"talvora_evicted_total", "table", "tests"},
    {"talvora_tests_total", "outcome", "ack"},
    {"talvora_tests_total", "outcome", "no_ack"},
    {"talvora_tests_total", "outcome", "no_probe"},
    {"talvora_tests_total", "outcome", "unavailable"},
    {"talvora_tests_total", "outcome", "referred"},
};

} // namespace

// Counter::Count itself has no row, so only real counters may be passed.
const CounterDescription& DescribeCounter(Counter counter)
{
    return kDescriptions[static_cast<std::size_t>(counter)];
}

/*
 * Checks that FormatMetrics sums each counter across the per-worker ServerCounters. It must write
 * one TYPE header per metric family and one labelled line per counter, zero-valued counters
 * included.
 */
#include "MetricsText.h"

#include <gtest/gtest.h>

TEST(MetricsText, SumsWorkersAndLabelsEachCounter)
{
    ServerCounters a;
    ServerCounters b;
    a.Add(Counter::ReceivedServerTest, 3);
    b.Add(Counter::ReceivedServerTest, 4);
    b.Add(Counter::DroppedBadPattern);
    // The two workers' 3 and 4 must print as a single line with the value 7.
    const ServerCounters* workers[] = {&a, &b};
    const std::string text = FormatMetrics(workers);
    EXPECT_NE(text.find("# TYPE talvora_received_total counter\n"), std::string::npos);
    EXPECT_NE(text.find("talvora_received_total{kind=\"server_test\"} 7\n"), std::string::npos) << text;
    EXPECT_NE(text.find("talvora_dropped_total{reason=\"bad_pattern\"} 1\n"), std::string::npos) << text;
    EXPECT_NE(text.find("talvora_dropped_total{reason=\"rate_limited\"} 0\n"), std::string::npos) << text;
    // Each metric family is declared once.
    EXPECT_EQ(text.find("# TYPE talvora_dropped_total"), text.rfind("# TYPE talvora_dropped_total"));
}

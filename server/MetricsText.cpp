/*
 * Writes one Prometheus sample per counter, summed over all workers and labelled from the
 * counter's description.
 */
#include "MetricsText.h"

#include <cstring>

std::string FormatMetrics(std::span<const ServerCounters* const> workers)
{
    std::string text;
    const char* lastMetric = "";
    for (std::size_t i = 0; i < kCounterCount; ++i) {
        const auto counter = static_cast<Counter>(i);
        const CounterDescription& d = DescribeCounter(counter);
        // A TYPE header is written only when the metric name changes, so counters of one metric
        // must be adjacent in the Counter order to share one header.
        if (std::strcmp(d.metric, lastMetric) != 0) {
            text += "# TYPE ";
            text += d.metric;
            text += " counter\n";
            lastMetric = d.metric;
        }
        std::uint64_t sum = 0;
        for (const ServerCounters* w : workers)
            sum += w->Get(counter);
        text += d.metric;
        text += '{';
        text += d.label;
        text += "=\"";
        text += d.value;
        text += "\"} ";
        text += std::to_string(sum);
        text += '\n';
    }
    return text;
}

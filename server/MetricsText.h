#pragma once

// The counters of all workers, summed, in the Prometheus text format.

#include "ServerCounters.h"

#include <span>
#include <string>

std::string FormatMetrics(std::span<const ServerCounters* const> workers);

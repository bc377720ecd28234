#pragma once

// Runs one connectivity test to its end with the platform's socket layer and
// event source, printing to out; returns the exit status. One implementation
// per platform, chosen by the build.

#include "RunnerOptions.h"

#include <cstdio>

int RunConnectivityTest(const RunnerOptions& options, std::FILE* out);

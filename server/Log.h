#pragma once

// Structured one-line logs to stderr: `ts=... level=... ` then the caller's
// logfmt fields. Each line is one write(), so lines of different threads do
// not interleave. Formats into a stack buffer: no allocation.

#include <cstdarg>

void LogLine(const char* level, const char* format, ...) __attribute__((format(printf, 2, 3)));

/*
 * Writes one line to stderr per call: a UTC timestamp with milliseconds and the level, then the
 * caller's printf-formatted text, cut to fit a 1024-byte buffer and always ending in a newline.
 */
#include "Log.h"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <unistd.h>

void LogLine(const char* level, const char* format, ...)
{
    char line[1024];
    const auto now = std::chrono::system_clock::now();
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    const long millis =
        static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000);
    tm utc{};
    gmtime_r(&seconds, &utc);
    int n = std::snprintf(line, sizeof line, "ts=%04d-%02d-%02dT%02d:%02d:%02d.%03ldZ level=%s ", utc.tm_year + 1900,
                          utc.tm_mon + 1, utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec, millis, level);
    va_list args;
    va_start(args, format);
    n += std::vsnprintf(line + n, sizeof line - n - 1, format, args);
    va_end(args);
    // vsnprintf returns the length before truncation, so n is clamped to keep room for the
    // newline; the longest line written is 1023 bytes.
    if (n > static_cast<int>(sizeof line) - 2)
        n = sizeof line - 2;
    line[n++] = '\n';
    [[maybe_unused]] const auto written = write(STDERR_FILENO, line, n);
}

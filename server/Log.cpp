#include "Log.h"

#include <cstdio>
#include <ctime>
#include <unistd.h>

void LogLine(const char* level, const char* format, ...)
{
    char line[1024];
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    tm utc{};
    gmtime_r(&now.tv_sec, &utc);
    int n =
        std::snprintf(line, sizeof line, "ts=%04d-%02d-%02dT%02d:%02d:%02d.%03ldZ level=%s ", utc.tm_year + 1900,
                      utc.tm_mon + 1, utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec, now.tv_nsec / 1000000, level);
    va_list args;
    va_start(args, format);
    n += std::vsnprintf(line + n, sizeof line - n - 1, format, args);
    va_end(args);
    if (n > static_cast<int>(sizeof line) - 2)
        n = sizeof line - 2;
    line[n++] = '\n';
    [[maybe_unused]] const auto written = write(STDERR_FILENO, line, n);
}

#pragma once

// The test run's owner for a console: prints the log as it grows, keeps the
// verdict, and reports at the end (text or one JSON object). Timers and the
// notify target come from the platform's runner.

#include "RunnerOptions.h"
#include "TestRun.h"

#include <chrono>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

class ConsoleOwner : public TestRunOwner {
public:
    ConsoleOwner(std::FILE* out, const RunnerOptions& options);

    CString& Log() { return m_log; }
    // The run this owner serves; set before it starts.
    void Attach(const TestRun& run) { m_run = &run; }

    // Marks the start of the test; the elapsed time runs from here.
    void MarkStart();
    // True once the run has ended (no longer in state 1 or 2).
    bool RunEnded() const;
    // Prints the end of the report and gives the exit status.
    int Finish();

    std::optional<int> Verdict() const { return m_verdict; }

    // TestRunOwner (the parts a console can do).
    void ShowLog() override;
    void ScrollLogToEnd() override {}
    void UpdateButtons() override {}
    void EnableRestart() override {}
    void ShowVerdict(int verdict) override;

    static const char* VerdictWord(int verdict);
    static int ExitStatus(std::optional<int> verdict);
    // The log split at its CR LF line breaks.
    static std::vector<std::string> LogLines(const std::string& log);
    static std::string JsonString(const std::string& text);

protected:
    ~ConsoleOwner() = default;

private:
    using Clock = std::chrono::steady_clock;

    std::FILE* m_out;
    const RunnerOptions& m_options;
    const TestRun* m_run = nullptr;
    CString m_log;
    std::size_t m_printed = 0;
    std::optional<int> m_verdict;
    Clock::time_point m_start;
    std::optional<Clock::time_point> m_end;
};

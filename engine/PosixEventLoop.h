#pragma once

// A single-threaded loop for the native build that stands in for the window's
// message loop: it keeps the owner's timers, polls the watched sockets until
// the next timer is due, and hands readiness and ticks to the test run the
// way WM_SOCKET_NOTIFY and WM_TIMER would.

#include "PosixSocketLayer.h"
#include "TestRun.h"

#include <chrono>
#include <functional>
#include <map>

class PosixEventLoop {
public:
    using Clock = std::chrono::steady_clock;

    explicit PosixEventLoop(PosixSocketLayer& sockets) : m_sockets(sockets) {}

    // For the owner's StartTimer/StopTimer. Starting a running timer restarts its period.
    void StartTimer(unsigned id, unsigned periodMs);
    void StopTimer(unsigned id);
    bool IsTimerRunning(unsigned id) const { return m_timers.count(id) != 0; }

    // Dispatches into run until done() is true, nothing is left that could
    // call the run (no timer, no watched socket), or the wait for the next
    // event exceeds maxWait. Returns done().
    bool RunUntil(TestRun& run, const std::function<bool()>& done,
                  std::chrono::milliseconds maxWait = std::chrono::hours(1));

private:
    struct Timer {
        std::chrono::milliseconds period;
        Clock::time_point due;
    };

    // Dispatches every timer due by now; true when one was.
    bool DispatchDueTimers(TestRun& run, const std::function<bool()>& done);

    PosixSocketLayer& m_sockets;
    std::map<unsigned, Timer> m_timers;
};

#pragma once

// What the test run asks of its owner (the main window, or the console
// runner): showing the log, the buttons, the verdict, and two timers.

#include "SocketLayer.h"

class TestRunOwner {
public:
    // Shows the current TestLog (the owner holds the CString the run writes).
    virtual void ShowLog() = 0;
    // Scrolls the log view to its end and focuses the Test button.
    virtual void ScrollLogToEnd() = 0;
    // Sets the buttons from TestRun::GetState().
    virtual void UpdateButtons() = 0;
    // Enables Test and Advanced whatever the state.
    virtual void EnableRestart() = 0;
    // Shows the verdict (0 GO, 2 MAYBE, 3 NO GO) and returns when it is closed.
    virtual void ShowVerdict(int verdict) = 0;
    // Starts (or restarts the period of) a timer; OnTimer(id) is called at each tick.
    virtual void StartTimer(unsigned id, unsigned periodMs) = 0;
    // Stops a timer; stopping one that is not running does nothing.
    virtual void StopTimer(unsigned id) = 0;
    // Where socket readiness is to be reported (on Windows the HWND that gets
    // WM_SOCKET_NOTIFY).
    virtual NotifyTarget NotifyWindow() = 0;

protected:
    ~TestRunOwner() = default;
};

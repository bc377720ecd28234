/*
 * Drives a TestRun as its owner, recording each owner call and running its timers on a virtual
 * clock that also stamps every send of the fake socket layer. Tests start the run, then feed it
 * datagrams or read errors through Deliver and DeliverError, which queue on the run's current
 * socket and then call OnSocketNotify. Advance moves time and calls OnTimer for each due tick.
 * ShowVerdict records the run's state, timers and socket at that moment, and can call back into
 * the harness to act like a dialog that dispatches messages while it is open.
 */
#pragma once

// A TestRun wired to the fake socket layer and an owner whose timers run on a
// virtual clock: Advance(ms) fires every tick due in that span, in time order.

#include "FakeSocketLayer.h"
#include "TestMessages.h"
#include "TestRun.h"

#include <map>
#include <string>
#include <vector>

class RunHarness : public TestRunOwner {
public:
    // dueMs is the absolute virtual time of the next tick. Each tick moves it on by exactly
    // periodMs, so ticks stay on their grid, for example 5000, 10000, 15000.
    struct Timer {
        unsigned periodMs;
        long long dueMs;
    };
    // What the run left behind when it showed a verdict.
    struct VerdictRecord {
        int verdict;
        long long atMs;
        int state;
        bool serverTimerRunning;
        bool peerTimerRunning;
        bool socketOpen;
        bool notifying;
    };

    static constexpr std::uint16_t kServerPort = 80;
    static constexpr std::uint16_t kLocalPort = 2350;
    static constexpr Ipv4Endpoint kServer{0xC000020Au, kServerPort};   // 192.0.2.10:80
    static constexpr Ipv4Endpoint kTestServer{0xC6336407u, 3479};      // 198.51.100.7:3479
    static constexpr Ipv4Endpoint kOtherTestServer{0xCB00710Bu, 4000}; // 203.0.113.11:4000

    RunHarness() { sockets.clockMs = &nowMs; }

    FakeSocketLayer sockets;
    CString log;
    // run is declared after sockets and log, so both exist before the run binds references to
    // them.
    TestRun run{*this, sockets, log};
    long long nowMs = 0;
    std::map<unsigned, Timer> timers;
    std::vector<VerdictRecord> verdicts;
    std::vector<int> buttonStates; // the state at each UpdateButtons
    std::vector<std::string> events;
    int enableRestarts = 0;
    int showLogs = 0;
    int scrolls = 0;
    // Called from inside ShowVerdict, as a modal dialog's loop would dispatch.
    std::function<void(RunHarness&)> duringVerdict;

    void Start(int entryState = TEST_STATE_RUNNING, const char* serverIp = "192.0.2.10")
    {
        run.Start(entryState, serverIp, kServerPort, kLocalPort);
    }

    void Advance(long long ms)
    {
        const long long end = nowMs + ms;
        for (;;) {
            auto next = timers.end();
            // Picks the earliest tick due by end, inclusive. The strict less-than means that, on
            // equal times, the lowest timer id in map order fires first.
            for (auto it = timers.begin(); it != timers.end(); ++it)
                if (it->second.dueMs <= end && (next == timers.end() || it->second.dueMs < next->second.dueMs))
                    next = it;
            if (next == timers.end())
                break;
            // The clock is set to the tick's own time before OnTimer, so sends and StartTimer
            // calls made inside the callback are stamped with the tick time.
            nowMs = next->second.dueMs;
            // The timer is rescheduled before OnTimer runs, so a StopTimer or StartTimer inside
            // the callback wins. The iterator is not used after the call, which could erase its
            // entry.
            next->second.dueMs += next->second.periodMs;
            run.OnTimer(next->first);
        }
        // Time reaches end even when nothing fired. A 5000 ms timer started at 0 and advanced by
        // 15000 fires at 5000, 10000 and 15000.
        nowMs = end;
    }

    // Queues a datagram on the run's socket and notifies, as Winsock would.
    void Deliver(std::vector<std::uint8_t> bytes, const Ipv4Endpoint& from)
    {
        const SocketHandle socket = run.GetSocket();
        sockets.Queue(socket, {std::move(bytes), from, 0});
        Notify(socket);
    }
    template <std::size_t N> void Deliver(const std::array<std::uint8_t, N>& bytes, const Ipv4Endpoint& from)
    {
        Deliver(std::vector<std::uint8_t>(bytes.begin(), bytes.end()), from);
    }
    void DeliverError(int error)
    {
        const SocketHandle socket = run.GetSocket();
        sockets.Queue(socket, {{}, {}, error});
        Notify(socket);
    }
    void Notify(SocketHandle socket, std::uint32_t eventWord = FD_READ) { run.OnSocketNotify(socket, eventWord); }

    void ReplyWithTestServer(const Ipv4Endpoint& testServer = kTestServer)
    {
        Deliver(BuildServerReply(ServerReply{true, testServer}), kServer);
    }
    void ReplyWithoutTestServer() { Deliver(BuildServerReply(ServerReply{false, {}}), kServer); }
    void PeerData(const Ipv4Endpoint& from = kTestServer) { Deliver(BuildPeerData(), from); }

    bool TimerRunning(unsigned id) const { return timers.count(id) != 0; }

    // TestRunOwner
    void ShowLog() override { ++showLogs; }
    void ScrollLogToEnd() override { ++scrolls; }
    void UpdateButtons() override
    {
        buttonStates.push_back(run.GetState());
        events.push_back("UpdateButtons(" + std::to_string(run.GetState()) + ")");
    }
    void EnableRestart() override
    {
        ++enableRestarts;
        events.push_back("EnableRestart");
    }
    // The snapshot is taken before duringVerdict runs, so it shows what the run left at the
    // verdict, not what the nested calls changed.
    void ShowVerdict(int verdict) override
    {
        const SocketHandle socket = run.GetSocket();
        verdicts.push_back(VerdictRecord{verdict, nowMs, run.GetState(), TimerRunning(SERVER_TIMER),
                                         TimerRunning(PEER_TIMER), sockets.IsOpen(socket),
                                         sockets.IsNotifying(socket)});
        events.push_back("ShowVerdict(" + std::to_string(verdict) + ")");
        if (duringVerdict)
            duringVerdict(*this);
    }
    // Starting a timer that already runs replaces its entry, which restarts its period from now.
    void StartTimer(unsigned id, unsigned periodMs) override
    {
        timers[id] = Timer{periodMs, nowMs + periodMs};
        events.push_back("StartTimer(" + std::to_string(id) + ")");
    }
    void StopTimer(unsigned id) override
    {
        timers.erase(id);
        events.push_back("StopTimer(" + std::to_string(id) + ")");
    }
    NotifyTarget NotifyWindow() override { return 0x1234; }
};

#include "PosixEventLoop.h"

#include <algorithm>
#include <cerrno>
#include <poll.h>
#include <vector>

void PosixEventLoop::StartTimer(unsigned id, unsigned periodMs)
{
    const std::chrono::milliseconds period(periodMs);
    m_timers[id] = Timer{period, Clock::now() + period};
}

void PosixEventLoop::StopTimer(unsigned id)
{
    m_timers.erase(id);
}

bool PosixEventLoop::DispatchDueTimers(TestRun& run, const std::function<bool()>& done)
{
    bool dispatched = false;
    const auto now = Clock::now();
    std::vector<unsigned> due;
    for (const auto& [id, timer] : m_timers)
        if (timer.due <= now)
            due.push_back(id);
    for (unsigned id : due) {
        auto it = m_timers.find(id);
        if (it == m_timers.end() || it->second.due > now)
            continue; // stopped or restarted by an earlier dispatch
        // Like a window timer: late ticks are not made up, the next one is a period away.
        it->second.due = now + it->second.period;
        run.OnTimer(id);
        dispatched = true;
        if (done())
            break;
    }
    return dispatched;
}

bool PosixEventLoop::RunUntil(TestRun& run, const std::function<bool()>& done, std::chrono::milliseconds maxWait)
{
    while (!done()) {
        const std::vector<SocketHandle> watched = m_sockets.WatchedSockets();
        if (watched.empty() && m_timers.empty())
            return false;

        auto now = Clock::now();
        auto wait = std::chrono::duration_cast<std::chrono::nanoseconds>(maxWait);
        for (const auto& entry : m_timers)
            wait = std::min(wait, std::chrono::duration_cast<std::chrono::nanoseconds>(entry.second.due - now));
        if (wait.count() < 0)
            wait = std::chrono::nanoseconds(0);

        std::vector<pollfd> fds;
        for (SocketHandle socket : watched)
            fds.push_back(pollfd{static_cast<int>(socket), POLLIN, 0});
        // Rounded up to whole milliseconds, so a timer is never polled for early.
        const auto waitMs = std::chrono::ceil<std::chrono::milliseconds>(wait).count();
        const int ready = ::poll(fds.data(), fds.size(), static_cast<int>(std::min<long long>(waitMs, 3600000)));
        if (ready < 0 && errno != EINTR)
            return done();
        if (ready == 0 && m_timers.empty() && wait >= maxWait)
            return done(); // nothing arrived within maxWait

        if (ready > 0) {
            for (const pollfd& fd : fds) {
                // An ICMP error shows as POLLERR; the read reports it.
                if ((fd.revents & (POLLIN | POLLERR)) == 0)
                    continue;
                const SocketHandle socket = static_cast<SocketHandle>(fd.fd);
                // Stopped or closed by an earlier dispatch in this round.
                const auto current = m_sockets.WatchedSockets();
                if (std::find(current.begin(), current.end(), socket) == current.end())
                    continue;
                run.OnSocketNotify(socket, FD_READ);
                if (done())
                    return true;
            }
        }
        DispatchDueTimers(run, done);
    }
    return true;
}

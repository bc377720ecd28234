/*
 * Runs one connectivity test on POSIX. The owner forwards the run's timers to a PosixEventLoop,
 * which also polls the sockets itself, so there is no notify window. The loop runs until the owner
 * reports the run ended. Finish prints the report before OnClose tears the run down.
 */
#include "TestRunner.h"

#include "ConsoleOwner.h"
#include "PosixEventLoop.h"
#include "PosixSocketLayer.h"

namespace {

class PosixConsoleOwner final : public ConsoleOwner {
public:
    PosixConsoleOwner(std::FILE* out, const RunnerOptions& options, PosixEventLoop& loop)
        : ConsoleOwner(out, options), m_loop(loop)
    {
    }

    void StartTimer(unsigned id, unsigned periodMs) override { m_loop.StartTimer(id, periodMs); }
    void StopTimer(unsigned id) override { m_loop.StopTimer(id); }
    NotifyTarget NotifyWindow() override { return 0; } // the loop polls the watched sockets itself

private:
    PosixEventLoop& m_loop;
};

} // namespace

int RunConnectivityTest(const RunnerOptions& options, std::FILE* out)
{
    PosixSocketLayer sockets;
    PosixEventLoop loop(sockets);
    PosixConsoleOwner owner(out, options, loop);
    TestRun run(owner, sockets, owner.Log());
    // Attach comes before Start so that RunEnded can read the run's state from the first check on.
    owner.Attach(run);

    owner.MarkStart();
    run.Start(TEST_STATE_RUNNING, CString(options.serverIp), options.serverPort, options.localPort);
    loop.RunUntil(run, [&owner] { return owner.RunEnded(); });
    const int status = owner.Finish();
    run.OnClose();
    return status;
}

// A loopback responder as a process of its own, for the benchmark: prints
// "SERVER_PORT TEST_PORT" on one line once both sockets are bound, then
// answers until it receives SIGTERM or SIGINT.

#include "LoopbackResponder.h"

#include <csignal>
#include <cstdio>
#include <cstring>
#include <thread>

namespace {
std::atomic<bool> g_stop{false};
void OnSignal(int)
{
    g_stop = true;
}
} // namespace

int main(int argc, char** argv)
{
    LoopbackResponder::Mode mode = LoopbackResponder::Mode::Pass;
    if (argc > 1 && std::strcmp(argv[1], "--no-test-server") == 0)
        mode = LoopbackResponder::Mode::NoTestServer;
    std::signal(SIGTERM, OnSignal);
    std::signal(SIGINT, OnSignal);
    // The responder's own thread serves; this one only waits for the signal.
    LoopbackResponder responder(mode);
    if (!responder.Ok()) {
        std::fprintf(stderr, "responder: cannot bind on loopback\n");
        return 1;
    }
    std::printf("%u %u\n", responder.Server().port, responder.TestServer().port);
    std::fflush(stdout);
    while (!g_stop)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    return 0;
}

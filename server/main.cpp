// talvora-server: the server and test server of the connectivity test.

#include "Log.h"
#include "MetricsHttpServer.h"
#include "MetricsText.h"
#include "Privileges.h"
#include "ReplyTarget.h"
#include "ServerConfig.h"
#include "UdpSocketGroup.h"
#include "Worker.h"

#include <csignal>
#include <cstdio>
#include <memory>
#include <random>
#include <sys/eventfd.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

ReplyTarget::Value ReplyFrom(const ServerConfig& config)
{
    ReplyTarget::Value value;
    value.available = ReplyNamesTestServer(config, value.testServer);
    if (!value.available)
        value.testServer = {};
    return value;
}

std::string Describe(const std::optional<Ipv4Endpoint>& e)
{
    return e ? FormatEndpoint(*e) : std::string("none");
}

int Fail(const std::string& message)
{
    std::fprintf(stderr, "talvora-server: %s\n", message.c_str());
    return 1;
}

} // namespace

int main(int argc, char** argv)
{
    const std::vector<std::string> args(argv + 1, argv + argc);
    const ParseResult parsed = ConfigParser::ParseCommandLine(args);
    if (!parsed.commandLine) {
        std::fprintf(stderr, "talvora-server: %s\n", parsed.error.c_str());
        // Exit code 64 marks a bad command line, apart from the 1 that Fail returns for failures
        // at startup.
        return 64;
    }
    if (parsed.commandLine->action == CommandLine::Action::Help) {
        std::fputs(ConfigParser::HelpText(), stdout);
        return 0;
    }
    if (parsed.commandLine->action == CommandLine::Action::Version) {
        std::printf("talvora-server %s\n", TALVORA_VERSION);
        return 0;
    }
    const ServerConfig& config = parsed.commandLine->config;

    // Zero workers means one per hardware thread; the max keeps it at least 1 because
    // hardware_concurrency may report 0.
    unsigned workers = config.workers ? config.workers : std::max(1u, std::thread::hardware_concurrency());
    // Several sockets per endpoint need kernel steering of each client to one worker; without it
    // everything runs in a single worker.
    if (workers > 1 && !ReusePortSteeringWorks()) {
        LogLine("warn", "event=steering_unavailable workers=1 reason=\"kernel refuses SO_ATTACH_REUSEPORT_CBPF\"");
        workers = 1;
    }

    UdpSocketGroup serverGroup;
    UdpSocketGroup testGroup;
    UdpSocketGroup otherGroup;
    if (config.serverListen) {
        if (auto error = UdpSocketGroup::Open(*config.serverListen, workers, serverGroup); !error.empty())
            return Fail(error);
    }
    Ipv4Endpoint otherEndpoint;
    if (config.testListen) {
        if (auto error = UdpSocketGroup::Open(*config.testListen, workers, testGroup); !error.empty())
            return Fail(error);
        // The other endpoint shares the test address; its port is otherPort, or the test port plus
        // one (3478 gives 3479).
        otherEndpoint = {config.testListen->address,
                         static_cast<std::uint16_t>(config.otherPort ? config.otherPort : config.testListen->port + 1)};
        if (config.policy == TestPolicy::OtherPort) {
            if (auto error = UdpSocketGroup::Open(otherEndpoint, workers, otherGroup); !error.empty())
                return Fail(error);
        }
    }
    MetricsHttpServer metrics;
    if (config.metricsListen) {
        if (auto error = metrics.Open(*config.metricsListen); !error.empty())
            return Fail(error);
    }

    // Every socket and the metrics listener are opened before privileges are dropped, so ports
    // that need privileges can still be bound.
    if (!config.user.empty()) {
        if (auto error = DropPrivileges(config.user); !error.empty())
            return Fail("cannot drop privileges to '" + config.user + "': " + error);
    } else if (geteuid() == 0) {
        LogLine("warn", "event=running_as_root hint=\"give --user or run with CAP_NET_BIND_SERVICE\"");
    }

    // Every thread started from here inherits the blocked set; only this one
    // takes the signals, with sigwait.
    sigset_t signals;
    sigemptyset(&signals);
    for (const int s : {SIGTERM, SIGINT, SIGHUP, SIGUSR1})
        sigaddset(&signals, s);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    std::signal(SIGPIPE, SIG_IGN);

    // The eventfd is the one stop signal for the workers and the metrics thread; it is written
    // once, at shutdown.
    const FileDescriptor stopFd(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
    if (!stopFd.Valid())
        return Fail("eventfd failed");

    ReplyTarget replyTarget;
    // One ReplyTarget is shared by every worker; the signal loop replaces its value on SIGHUP
    // while the workers run.
    replyTarget.Set(ReplyFrom(config));

    HandlerSettings settings;
    settings.serverRole = config.serverListen.has_value();
    settings.testRole = config.testListen.has_value();
    // Without an explicit setting, a referral is required only when this process runs both the
    // server and the test server.
    settings.requireReferral = config.requireReferral.value_or(settings.serverRole && settings.testRole);
    settings.policy = config.policy;
    settings.ratePerSecond = config.rateLimit;
    settings.burst = config.rateBurst;
    // Each worker has its own handler and tables, so the limits are split between workers with a
    // floor of 16: maxSources 1000 over 4 workers gives 250 each, while 40 over 4 gives 16.
    settings.maxSources = std::max<std::size_t>(16, config.maxSources / workers);
    settings.maxReferrals = std::max<std::size_t>(16, config.maxTests / workers);
    settings.maxTests = std::max<std::size_t>(16, config.maxTests / workers);
    // Two 32-bit draws make one 64-bit salt, shared by every worker.
    settings.hashSalt = std::random_device{}() | (std::uint64_t{std::random_device{}()} << 32);

    // Each counter block is owned through a unique_ptr so its address stays fixed while the
    // vectors grow; counterViews hands those addresses to the metrics formatter.
    std::vector<std::unique_ptr<ServerCounters>> counters;
    std::vector<const ServerCounters*> counterViews;
    std::vector<std::unique_ptr<Worker>> workerObjects;
    for (unsigned i = 0; i < workers; ++i) {
        counters.push_back(std::make_unique<ServerCounters>());
        counterViews.push_back(counters.back().get());
        Worker::Sockets sockets;
        sockets.server = config.serverListen ? serverGroup.Get(i) : -1;
        sockets.test = config.testListen ? testGroup.Get(i) : -1;
        sockets.testOther = config.policy == TestPolicy::OtherPort ? otherGroup.Get(i) : -1;
        workerObjects.push_back(std::make_unique<Worker>(i, sockets, settings, replyTarget, *counters.back(),
                                                         stopFd.Get(), config.logDatagrams));
    }
    const auto page = [&] { return FormatMetrics(counterViews); };

    std::vector<std::thread> threads;
    // The lambda refers to the vector element; that is sound because every thread is joined before
    // workerObjects is destroyed.
    for (auto& w : workerObjects)
        threads.emplace_back([&w] { w->Run(); });
    if (config.metricsListen)
        threads.emplace_back([&] { metrics.Run(stopFd.Get(), page); });

    const ReplyTarget::Value target = replyTarget.Get();
    LogLine("info",
            "event=start version=%s server=%s test=%s other_port=%s policy=%s named_test_server=%s referral=%s "
            "workers=%u rate_limit=%u rate_burst=%u metrics=%s",
            TALVORA_VERSION, Describe(config.serverListen).c_str(), Describe(config.testListen).c_str(),
            config.policy == TestPolicy::OtherPort ? FormatEndpoint(otherEndpoint).c_str() : "none",
            TestPolicyName(config.policy), target.available ? FormatEndpoint(target.testServer).c_str() : "none",
            settings.requireReferral ? "required" : "not-required", workers, config.rateLimit, config.rateBurst,
            Describe(config.metricsListen).c_str());

    const bool wildcard = (config.serverListen && config.serverListen->address == 0) ||
                          (config.testListen && config.testListen->address == 0);
    if (wildcard) {
        // The kernel picks the source of each answer from the route, so on a
        // host with several addresses it may not be the one the client sent
        // to, and the client's NAT then drops it.
        LogLine("warn", "event=wildcard_listen hint=\"on a host with several addresses, listen on the public "
                        "address itself\"");
    }

    for (;;) {
        int signal = 0;
        // A failed sigwait just waits again.
        if (sigwait(&signals, &signal) != 0)
            continue;
        if (signal == SIGUSR1) {
            const std::string text = FormatMetrics(counterViews);
            // The metrics page goes to stderr; the result of write is ignored.
            [[maybe_unused]] const auto written = write(STDERR_FILENO, text.data(), text.size());
            continue;
        }
        if (signal == SIGHUP) {
            // A reload parses the original arguments again but changes only the reply target;
            // sockets, workers and limits stay as they were at start. A parse error keeps the old
            // target.
            const ParseResult again = ConfigParser::ParseCommandLine(args);
            if (!again.commandLine) {
                LogLine("error", "event=reload_failed error=\"%s\"", again.error.c_str());
                continue;
            }
            replyTarget.Set(ReplyFrom(again.commandLine->config));
            const ReplyTarget::Value now = replyTarget.Get();
            LogLine("info", "event=reload named_test_server=%s",
                    now.available ? FormatEndpoint(now.testServer).c_str() : "none");
            continue;
        }
        // Only SIGTERM and SIGINT get here, since the other two signals continue the loop.
        LogLine("info", "event=stopping signal=%d", signal);
        break;
    }

    const std::uint64_t one = 1;
    // Writing 1 makes the eventfd readable for every thread that watches it.
    [[maybe_unused]] const auto written = write(stopFd.Get(), &one, sizeof one);
    for (auto& t : threads)
        t.join();
    // The totals are read after every join, so no counter changes under them.
    std::uint64_t replies = 0;
    std::uint64_t dropped = 0;
    for (const auto* c : counterViews) {
        replies += c->Get(Counter::SentReplyAvailable) + c->Get(Counter::SentReplyUnavailable);
        // Every counter from DroppedTooShort through DroppedNoSession is summed, so this relies on
        // the drop counters being contiguous in the enum.
        for (std::size_t i = static_cast<std::size_t>(Counter::DroppedTooShort);
             i <= static_cast<std::size_t>(Counter::DroppedNoSession); ++i)
            dropped += c->Get(static_cast<Counter>(i));
    }
    LogLine("info", "event=stop replies=%llu dropped=%llu", static_cast<unsigned long long>(replies),
            static_cast<unsigned long long>(dropped));
    return 0;
}

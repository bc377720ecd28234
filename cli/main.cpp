// conntest: the connectivity test without a window. Prints the same log the
// dialog shows, then the verdict; the exit status tells the verdict too.

#include "DefaultServer.h"
#include "RunnerOptions.h"
#include "TestRunner.h"

#include <cstdio>

int main(int argc, char** argv)
{
    const std::vector<std::string> args(argv + 1, argv + argc);
    const RunnerOptions options = ParseRunnerOptions(args, ConfiguredServerAddress);
    switch (options.action) {
    case RunnerOptions::Action::Help:
        std::fputs(RunnerUsage(BuiltInServerAddress()).c_str(), stdout);
        return 0;
    case RunnerOptions::Action::Version:
        std::printf("conntest %s\n", TALVORA_VERSION);
        return 0;
    case RunnerOptions::Action::BadUsage:
        std::fprintf(stderr, "conntest: %s\nTry 'conntest --help' for the options.\n", options.error.c_str());
        return kExitUsage;
    case RunnerOptions::Action::Run:
        break;
    }
    return RunConnectivityTest(options, stdout);
}

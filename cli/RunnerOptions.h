#pragma once

// The command line of conntest.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct RunnerOptions {
    enum class Action { Run, Help, Version, BadUsage };

    Action action = Action::Run;
    std::string serverIp;
    std::uint16_t serverPort = 80;
    std::uint16_t localPort = 2350;
    bool json = false;
    std::string error; // for BadUsage: what was wrong
};

// Exit statuses.
inline constexpr int kExitGo = 0;
inline constexpr int kExitNoVerdict = 1;
inline constexpr int kExitMaybe = 2;
inline constexpr int kExitNoGo = 3;
inline constexpr int kExitUsage = 64;

// args excludes the program name. defaultServer is asked only when --server
// is not given (it reads Config.ini).
RunnerOptions ParseRunnerOptions(const std::vector<std::string>& args,
                                 const std::function<std::string()>& defaultServer);

// The --help text.
std::string RunnerUsage(const std::string& builtInDefault);

#pragma once

// The daemon's settings, from command-line flags and an optional config file
// of `key = value` lines whose keys are the flag names without the dashes.
// Flags win over the file. Parsing never exits: errors come back as text
// naming the flag or the file and line.

#include "Ipv4Endpoint.h"
#include "TestPolicy.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct ServerConfig {
    std::optional<Ipv4Endpoint> serverListen = Ipv4Endpoint{0, 80}; // nothing: no server role here
    std::optional<Ipv4Endpoint> testListen;                         // nothing: no test server here
    std::optional<Ipv4Endpoint> testServer;                         // named in replies; default testListen
    bool testServerDown = false;
    TestPolicy policy = TestPolicy::SamePort;
    std::uint16_t otherPort = 0; // 0: the test port + 1
    std::optional<Ipv4Endpoint> metricsListen;
    std::string user;
    std::string configFile;
    std::uint32_t rateLimit = 20;
    std::uint32_t rateBurst = 60;
    std::uint32_t maxSources = 65536;
    std::uint32_t maxTests = 16384;
    std::uint32_t workers = 0;           // 0: one per core
    std::optional<bool> requireReferral; // nothing: on when both roles run here
    bool logDatagrams = false;
};

// What the command line asked for.
struct CommandLine {
    enum class Action { Run, Help, Version };
    Action action = Action::Run;
    ServerConfig config;
};

struct ParseResult {
    std::optional<CommandLine> commandLine;
    std::string error; // set when commandLine is empty
};

class ConfigParser {
public:
    // argv without the program name. Reads the --config file when given.
    static ParseResult ParseCommandLine(const std::vector<std::string>& args);

    // Applies `key = value` lines to config. source names the file in errors.
    static std::optional<std::string> ApplyConfigText(std::string_view text, std::string_view source,
                                                      ServerConfig& config);

    // Reads and applies a file; error text when it cannot be read or parsed.
    static std::optional<std::string> ApplyConfigFile(const std::string& path, ServerConfig& config);

    // Checks that the settings fit together; error text otherwise.
    static std::optional<std::string> Validate(const ServerConfig& config);

    // One setting by name, as in the file; error text without location.
    static std::optional<std::string> ApplySetting(std::string_view key, std::string_view value, ServerConfig& config);

    static const char* HelpText();
};

// "ADDR:PORT" with a dotted IPv4 address and a port 1..65535.
std::optional<Ipv4Endpoint> ParseEndpoint(std::string_view text);

// The settings that replies use, derived from the config: whether a test
// server is named and which.
bool ReplyNamesTestServer(const ServerConfig& config, Ipv4Endpoint& testServer);

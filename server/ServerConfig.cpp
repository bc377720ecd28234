/*
 * Builds a ServerConfig from command-line flags and an optional key = value file, then checks the
 * whole combination. ParseCommandLine applies the file first and the flags after, so a flag
 * overrides a file line with the same key. Every setting from either source goes through
 * ApplySetting, and Validate runs once on the merged result. Errors return as text prefixed with
 * the flag, or with the file and line.
 */
#include "ServerConfig.h"

#include <charconv>
#include <fstream>
#include <sstream>

namespace {

std::string Quote(std::string_view s)
{
    return "'" + std::string(s) + "'";
}

// Strips spaces, tabs and carriage returns, so files with CRLF line ends parse. An all-blank line
// becomes empty.
std::string_view Trim(std::string_view s)
{
    const auto first = s.find_first_not_of(" \t\r");
    if (first == std::string_view::npos)
        return {};
    const auto last = s.find_last_not_of(" \t\r");
    return s.substr(first, last - first + 1);
}

// The whole text must be digits within [min, max]. For example, "80x" fails on ptr != end, "0"
// fails when min is 1, and from_chars rejects a leading '+' or space.
template <typename T> std::optional<T> ParseNumber(std::string_view text, T min, T max)
{
    T value{};
    const auto* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value);
    if (text.empty() || ec != std::errc{} || ptr != end || value < min || value > max)
        return std::nullopt;
    return value;
}

// Matching is case-sensitive, so "Yes" is rejected.
std::optional<bool> ParseBool(std::string_view text)
{
    if (text == "yes" || text == "true" || text == "on" || text == "1")
        return true;
    if (text == "no" || text == "false" || text == "off" || text == "0")
        return false;
    return std::nullopt;
}

// For endpoint settings, "off" means the same as "none".
bool IsNone(std::string_view text)
{
    return text == "none" || text == "off";
}

} // namespace

// The split is at the last colon. Port 0 and port 65536 are both rejected by the range check.
std::optional<Ipv4Endpoint> ParseEndpoint(std::string_view text)
{
    const auto colon = text.rfind(':');
    if (colon == std::string_view::npos)
        return std::nullopt;
    const auto address = ParseDottedIpv4(text.substr(0, colon));
    const auto port = ParseNumber<std::uint32_t>(text.substr(colon + 1), 1, 65535);
    if (!address || !port)
        return std::nullopt;
    return Ipv4Endpoint{*address, static_cast<std::uint16_t>(*port)};
}

bool ReplyNamesTestServer(const ServerConfig& config, Ipv4Endpoint& testServer)
{
    if (config.testServerDown)
        return false;
    if (config.testServer) {
        testServer = *config.testServer;
        return true;
    }
    if (config.testListen && config.testListen->address != 0) {
        testServer = *config.testListen;
        return true;
    }
    return false;
}

// Returns nullopt on success, or error text without a position, which callers prefix. A later call
// for the same key overwrites the earlier value.
std::optional<std::string> ConfigParser::ApplySetting(std::string_view key, std::string_view value,
                                                      ServerConfig& config)
{
    const auto badEndpoint = [&] { return Quote(value) + " is not ADDR:PORT (dotted IPv4 address, port 1-65535)"; };
    // none or off unsets the field; for example, server-listen = none leaves the server role
    // unset.
    const auto endpointOrNone = [&](std::optional<Ipv4Endpoint>& field) -> std::optional<std::string> {
        if (IsNone(value)) {
            field.reset();
            return std::nullopt;
        }
        const auto e = ParseEndpoint(value);
        if (!e)
            return badEndpoint();
        field = e;
        return std::nullopt;
    };
    const auto number = [&](std::uint32_t& field, std::uint32_t min, std::uint32_t max) -> std::optional<std::string> {
        const auto n = ParseNumber<std::uint32_t>(value, min, max);
        if (!n)
            return Quote(value) + " is not a number from " + std::to_string(min) + " to " + std::to_string(max);
        field = *n;
        return std::nullopt;
    };

    if (key == "server-listen")
        return endpointOrNone(config.serverListen);
    if (key == "test-listen")
        return endpointOrNone(config.testListen);
    if (key == "test-server")
        return endpointOrNone(config.testServer);
    if (key == "metrics-listen")
        return endpointOrNone(config.metricsListen);
    if (key == "test-server-state") {
        if (value != "up" && value != "down")
            return Quote(value) + " is not one of up, down";
        config.testServerDown = value == "down";
        return std::nullopt;
    }
    if (key == "policy") {
        const auto policy = ParseTestPolicy(value);
        if (!policy)
            return Quote(value) + " is not one of same-port, other-port";
        config.policy = *policy;
        return std::nullopt;
    }
    if (key == "other-port") {
        std::uint32_t port = 0;
        if (auto error = number(port, 1, 65535))
            return error;
        config.otherPort = static_cast<std::uint16_t>(port);
        return std::nullopt;
    }
    if (key == "user") {
        // Empty names and names containing a space, tab, slash or colon are refused.
        if (value.empty() || value.find_first_of(" \t/:") != std::string_view::npos)
            return Quote(value) + " is not a user name";
        config.user = std::string(value);
        return std::nullopt;
    }
    if (key == "rate-limit")
        return number(config.rateLimit, 1, 10000000);
    if (key == "rate-burst")
        return number(config.rateBurst, 1, 1000000);
    // Lower bounds of 16 keep the limiter and test tables from being configured tiny.
    if (key == "max-sources")
        return number(config.maxSources, 16, 1u << 24);
    if (key == "max-tests")
        return number(config.maxTests, 16, 1u << 22);
    if (key == "workers")
        return number(config.workers, 0, 256);
    if (key == "require-referral") {
        const auto b = ParseBool(value);
        if (!b)
            return Quote(value) + " is not yes or no";
        config.requireReferral = *b;
        return std::nullopt;
    }
    if (key == "log-datagrams") {
        const auto b = ParseBool(value);
        if (!b)
            return Quote(value) + " is not yes or no";
        config.logDatagrams = *b;
        return std::nullopt;
    }
    return "unknown setting " + Quote(key);
}

// Lines are numbered from 1, counting blank and comment lines. Only a leading '#' starts a
// comment, so "80 # x" after '=' stays part of the value.
std::optional<std::string> ConfigParser::ApplyConfigText(std::string_view text, std::string_view source,
                                                         ServerConfig& config)
{
    std::size_t lineNumber = 0;
    while (!text.empty()) {
        ++lineNumber;
        const auto eol = text.find('\n');
        std::string_view line = text.substr(0, eol);
        // A last line without a newline is still parsed, and a file ending in '\n' adds no extra
        // line.
        text = eol == std::string_view::npos ? std::string_view{} : text.substr(eol + 1);

        const auto where = std::string(source) + ":" + std::to_string(lineNumber) + ": ";
        line = Trim(line);
        if (line.empty() || line.front() == '#')
            continue;
        // The split is at the first '=', so a value may itself contain '='.
        const auto equals = line.find('=');
        if (equals == std::string_view::npos)
            return where + "expected 'key = value', got " + Quote(line);
        const auto key = Trim(line.substr(0, equals));
        const auto value = Trim(line.substr(equals + 1));
        if (key == "config")
            return where + "'config' cannot be set inside a config file";
        if (auto error = ApplySetting(key, value, config))
            return where + *error;
    }
    return std::nullopt;
}

std::optional<std::string> ConfigParser::ApplyConfigFile(const std::string& path, ServerConfig& config)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return "cannot read config file " + Quote(path);
    std::ostringstream content;
    content << in.rdbuf();
    // The size is checked only after the whole file has been read into memory.
    if (content.str().size() > 1024 * 1024)
        return "config file " + Quote(path) + " is larger than 1 MiB";
    return ApplyConfigText(content.str(), path, config);
}

// Checks the merged config; the first failing rule is returned.
std::optional<std::string> ConfigParser::Validate(const ServerConfig& c)
{
    if (!c.serverListen && !c.testListen)
        return "nothing to run: --server-listen is none and --test-listen is not set";
    // The server role needs an address to put in replies, and a wildcard test-listen cannot give
    // one without --test-server.
    if (c.testListen && c.testListen->address == 0 && !c.testServer && c.serverListen)
        return "--test-listen " + FormatEndpoint(*c.testListen) +
               " listens on every address: give --test-server, the address replies name";
    if (c.policy == TestPolicy::OtherPort && !c.testListen)
        return "--policy other-port needs --test-listen";
    if (c.testListen) {
        // Computed in 32 bits, so a test port of 65535 gives 65536 and is refused instead of
        // wrapping to 0.
        const std::uint32_t other = c.otherPort ? c.otherPort : c.testListen->port + 1u;
        if (other > 65535 || other == c.testListen->port)
            return "--other-port must be a port other than the test port";
    }
    if (c.metricsListen && (c.metricsListen->address >> 24) != 127)
        return "--metrics-listen " + FormatEndpoint(*c.metricsListen) + " must be a loopback address (127.0.0.0/8)";
    // An unset value counts as no here.
    if (c.requireReferral.value_or(false) && !(c.serverListen && c.testListen))
        return "--require-referral yes needs both --server-listen and --test-listen in this process";
    if (c.rateBurst < 1)
        return "--rate-burst must be at least 1";
    return std::nullopt;
}

// Flags are read in order, so an error in an earlier argument wins over a later --help. Setting
// errors, including unknown keys, appear only after the config file has been read.
ParseResult ConfigParser::ParseCommandLine(const std::vector<std::string>& args)
{
    ParseResult result;
    CommandLine cmd;
    std::vector<std::pair<std::string, std::string>> settings;
    std::string configFile;

    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "--help" || arg == "-h") {
            cmd.action = CommandLine::Action::Help;
            result.commandLine = cmd;
            return result;
        }
        if (arg == "--version" || arg == "-V") {
            cmd.action = CommandLine::Action::Version;
            result.commandLine = cmd;
            return result;
        }
        // A bare "--" and any argument that does not start with "--" are rejected.
        if (arg.rfind("--", 0) != 0 || arg.size() == 2) {
            result.error = "unexpected argument " + Quote(arg) + " (see --help)";
            return result;
        }
        std::string key = arg.substr(2);
        std::string value;
        // --key=value takes the text after '='. Otherwise the next argument is taken as the value,
        // even if it starts with "--".
        if (const auto eq = key.find('='); eq != std::string::npos) {
            value = key.substr(eq + 1);
            key.resize(eq);
        } else if (i + 1 < args.size()) {
            value = args[++i];
        } else {
            result.error = "--" + key + " needs a value";
            return result;
        }
        // When --config is given more than once, the last one wins, and only that file is read.
        if (key == "config")
            configFile = value;
        else
            settings.emplace_back(key, value);
    }

    if (!configFile.empty()) {
        cmd.config.configFile = configFile;
        if (auto error = ApplyConfigFile(configFile, cmd.config)) {
            result.error = *error;
            return result;
        }
    }
    // Flags are applied in the order given, so a repeated flag's last value wins.
    for (const auto& [key, value] : settings) {
        if (auto error = ApplySetting(key, value, cmd.config)) {
            result.error = "--" + key + ": " + *error;
            return result;
        }
    }
    if (auto error = Validate(cmd.config)) {
        result.error = *error;
        return result;
    }
    result.commandLine = cmd;
    return result;
}

const char* ConfigParser::HelpText()
{
    return R"(Usage: talvora-server [OPTION VALUE]...
Answers the Talvora connectivity test: the server role replies to test
requests and names a test server; the test server role sends its data to
probing clients. Both roles can run in one process or on separate hosts.

  --server-listen ADDR:PORT  server role address (default 0.0.0.0:80; none: off)
  --test-listen ADDR:PORT    this process's test server (default: none here)
  --test-server ADDR:PORT    test server named in replies (default: --test-listen)
  --test-server-state up|down  down: replies say no test server (default up)
  --policy same-port|other-port  where the test data comes from (default same-port)
  --other-port N             second test port for other-port (default test port + 1)
  --require-referral yes|no  test server answers only addresses the server role
                             just referred (default: yes when both roles run here)
  --rate-limit N             datagrams per second sent to one address (default 20)
  --rate-burst N             burst allowance per address (default 60)
  --max-sources N            addresses tracked by the limiter (default 65536)
  --max-tests N              tests and referrals tracked at once (default 16384)
  --workers N                worker threads (default 0: one per core)
  --metrics-listen ADDR:PORT loopback HTTP endpoint with Prometheus counters
  --log-datagrams yes|no     log every datagram (debugging only; default no)
  --user NAME                drop privileges to NAME after binding
  --config FILE              read `key = value` lines (keys as above); flags win
  --help, --version
Signals: SIGTERM/SIGINT stop; SIGHUP rereads test-server and
test-server-state from the config file; SIGUSR1 prints the counters.
)";
}

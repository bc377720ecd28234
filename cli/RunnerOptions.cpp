/*
 * Turns conntest's argument list into RunnerOptions by reading it left to right. The first problem
 * found returns a BadUsage result with a message, and --help or --version return at once without
 * reading the rest. The default server is asked for only after every argument was read, and only
 * when --server never appeared.
 */
#include "RunnerOptions.h"

#include <charconv>

namespace {

bool ParsePort(const std::string& text, std::uint16_t& port)
{
    unsigned value = 0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    // Rejects empty text, signs, spaces, trailing characters and values above 65535: "80x" stops
    // before the end and "70000" is too large.
    if (text.empty() || error != std::errc{} || stop != end || value > 65535)
        return false;
    port = static_cast<std::uint16_t>(value);
    return true;
}

RunnerOptions BadUsage(std::string message)
{
    RunnerOptions options;
    options.action = RunnerOptions::Action::BadUsage;
    options.error = std::move(message);
    return options;
}

} // namespace

RunnerOptions ParseRunnerOptions(const std::vector<std::string>& args,
                                 const std::function<std::string()>& defaultServer)
{
    RunnerOptions options;
    bool serverGiven = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string name = args[i];
        std::string value;
        bool hasValue = false;
        // Both "--name value" and "--name=value".
        if (const auto equals = name.find('='); name.rfind("--", 0) == 0 && equals != std::string::npos) {
            value = name.substr(equals + 1);
            name = name.substr(0, equals);
            hasValue = true;
        }
        const bool takesValue = name == "--server" || name == "--server-port" || name == "--local-port";
        if (takesValue && !hasValue) {
            if (i + 1 >= args.size())
                return BadUsage("option " + name + " needs a value");
            // The next argument is taken as the value whatever it is, so "--server --json" sets
            // the server to "--json".
            value = args[++i];
        } else if (!takesValue && hasValue) {
            // So "--json=1" and "--help=x" are rejected.
            return BadUsage("option " + name + " takes no value");
        }

        if (name == "--help" || name == "-h") {
            options.action = RunnerOptions::Action::Help;
            return options;
        } else if (name == "--version") {
            options.action = RunnerOptions::Action::Version;
            return options;
        } else if (name == "--json") {
            options.json = true;
        } else if (name == "--server") {
            options.serverIp = value;
            serverGiven = true;
        } else if (name == "--server-port") {
            // Port 0 is refused for the server but allowed for --local-port below, where it picks
            // a free port.
            if (!ParsePort(value, options.serverPort) || options.serverPort == 0)
                return BadUsage("--server-port needs a port number from 1 to 65535, got '" + value + "'");
        } else if (name == "--local-port") {
            if (!ParsePort(value, options.localPort))
                return BadUsage("--local-port needs a port number from 0 to 65535, got '" + value + "'");
        } else {
            // Reports the argument as typed, including any "=value".
            return BadUsage("unknown argument '" + args[i] + "'");
        }
    }
    // A repeated --server keeps its last value; the default is never read when one was given.
    if (!serverGiven)
        options.serverIp = defaultServer();
    return options;
}

std::string RunnerUsage(const std::string& builtInDefault)
{
    return "Usage: conntest [--server ADDRESS] [--server-port N] [--local-port N] [--json]\n"
           "       conntest --help | --version\n"
           "\n"
           "Runs the Talvora connectivity test once and prints its log and verdict.\n"
           "\n"
           "  --server ADDRESS   server to test against, dotted-decimal IPv4 (default: \"UserDefinedIP\"\n"
           "                     of section \"IP Setting\" in Config.ini beside this program, else " +
           builtInDefault +
           ")\n"
           "  --server-port N    the server's UDP port (default 80)\n"
           "  --local-port N     the local UDP port to test from (default 2350; 0 picks a free one)\n"
           "  --json             print one JSON object at the end instead of the log\n"
           "  --help             show this text\n"
           "  --version          show the version\n"
           "\n"
           "Exit status: 0 GO, 2 MAYBE, 3 NO GO, 1 no verdict (the test could not start or a read\n"
           "failed), 64 bad usage.\n";
}

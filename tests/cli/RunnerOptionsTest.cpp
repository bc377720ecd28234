// The command line and the console report of conntest (portable).

#include "RunnerOptions.h"
#include "ConsoleOwner.h"

#include <gtest/gtest.h>

namespace {

// Used as the config reader when --server is given. Any call fails the test, which shows the
// configured default is read only when it is needed.
std::string NoDefaultWanted()
{
    ADD_FAILURE() << "the configured default was read although --server was given";
    return "";
}

} // namespace

TEST(RunnerOptions, DefaultsAndEachOption)
{
    // Counts reader calls, to show the configured default is read exactly once when --server is
    // absent.
    int defaultReads = 0;
    const auto fromConfig = [&] {
        ++defaultReads;
        return std::string("10.1.2.3");
    };
    RunnerOptions o = ParseRunnerOptions({}, fromConfig);
    EXPECT_EQ(o.action, RunnerOptions::Action::Run);
    EXPECT_EQ(o.serverIp, "10.1.2.3");
    // With no options, the ports fall back to 80 and 2350.
    EXPECT_EQ(o.serverPort, 80);
    EXPECT_EQ(o.localPort, 2350);
    EXPECT_FALSE(o.json);
    EXPECT_EQ(defaultReads, 1);

    // Both the "--opt value" and "--opt=value" forms are accepted.
    o = ParseRunnerOptions({"--server", "192.0.2.1", "--server-port=8080", "--local-port", "0", "--json"},
                           NoDefaultWanted);
    EXPECT_EQ(o.action, RunnerOptions::Action::Run);
    EXPECT_EQ(o.serverIp, "192.0.2.1");
    EXPECT_EQ(o.serverPort, 8080);
    EXPECT_EQ(o.localPort, 0);
    EXPECT_TRUE(o.json);

    // --help still selects Help when it comes after another option.
    EXPECT_EQ(ParseRunnerOptions({"--json", "--help"}, fromConfig).action, RunnerOptions::Action::Help);
    EXPECT_EQ(ParseRunnerOptions({"--version"}, fromConfig).action, RunnerOptions::Action::Version);
}

TEST(RunnerOptions, BadUsageNamesTheProblem)
{
    struct Case {
        std::vector<std::string> args;
        std::string error;
    };
    // Empty, signed and overlong port numbers are rejected rather than read leniently or wrapped,
    // and giving a value to a flag option is an error.
    const std::vector<Case> cases = {
        {{"--server-port"}, "option --server-port needs a value"},
        {{"--server-port", ""}, "--server-port needs a port number from 1 to 65535, got ''"},
        {{"--server-port", "+80"}, "--server-port needs a port number from 1 to 65535, got '+80'"},
        {{"--local-port", "99999999999999999999"},
         "--local-port needs a port number from 0 to 65535, got '99999999999999999999'"},
        {{"-x"}, "unknown argument '-x'"},
        {{"--version=2"}, "option --version takes no value"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.error);
        const RunnerOptions o = ParseRunnerOptions(c.args, [] { return std::string("127.0.0.1"); });
        EXPECT_EQ(o.action, RunnerOptions::Action::BadUsage);
        EXPECT_EQ(o.error, c.error);
    }
}

// Verdicts 0, 2 and 3 map to words and to exit statuses of the same number; no verdict at all
// (nullopt) maps to status 1.
TEST(ConsoleOwner, VerdictWordsAndExitStatuses)
{
    EXPECT_STREQ(ConsoleOwner::VerdictWord(0), "GO");
    EXPECT_STREQ(ConsoleOwner::VerdictWord(2), "MAYBE");
    EXPECT_STREQ(ConsoleOwner::VerdictWord(3), "NO GO");
    EXPECT_EQ(ConsoleOwner::ExitStatus(0), 0);
    EXPECT_EQ(ConsoleOwner::ExitStatus(2), 2);
    EXPECT_EQ(ConsoleOwner::ExitStatus(3), 3);
    EXPECT_EQ(ConsoleOwner::ExitStatus(std::nullopt), 1);
}

TEST(ConsoleOwner, LogLinesAndJsonStrings)
{
    // Lines split on CR LF. A trailing CR LF yields a final empty line, while empty input yields
    // no lines at all.
    EXPECT_EQ(ConsoleOwner::LogLines(""), std::vector<std::string>{});
    EXPECT_EQ(ConsoleOwner::LogLines("a\r\nb\r\n\r\nc"), (std::vector<std::string>{"a", "b", "", "c"}));
    EXPECT_EQ(ConsoleOwner::LogLines("x\r\n"), (std::vector<std::string>{"x", ""}));
    EXPECT_EQ(ConsoleOwner::JsonString("a\"b\\c\r\n\x01\xE9"), "\"a\\\"b\\\\c\\u000d\\u000a\\u0001\\u00e9\"");
}

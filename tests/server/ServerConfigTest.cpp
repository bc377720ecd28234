/*
 * Tests parsing of the command line and an optional config file into a ServerConfig.
 * ParseCommandLine returns either a command line, holding an action and a config, or an error
 * string. ReplyNamesTestServer then decides from the config which endpoint, if any, replies name.
 * The cases cover defaults, help and version, errors per flag, a file loaded through --config
 * whose values flags override, file errors prefixed with the path and line number, and strict
 * ADDR:PORT parsing.
 */
#include "ServerConfig.h"

#include <cstdio>
#include <fstream>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

ParseResult Parse(std::vector<std::string> args)
{
    return ConfigParser::ParseCommandLine(args);
}

// mkstemp creates a uniquely named file and its descriptor is closed at once. The content is then
// written through the name, and the destructor removes the file so no case sees another's file.
class TempFile {
public:
    explicit TempFile(const std::string& content)
    {
        char name[] = "/tmp/talvora-config-XXXXXX";
        const int fd = mkstemp(name);
        close(fd);
        m_path = name;
        std::ofstream(m_path) << content;
    }
    ~TempFile() { std::remove(m_path.c_str()); }
    const std::string& Path() const { return m_path; }

private:
    std::string m_path;
};

} // namespace

TEST(ServerConfig, DefaultsAreTheServerRoleOnPort80Alone)
{
    const auto r = Parse({});
    ASSERT_TRUE(r.commandLine) << r.error;
    const ServerConfig& c = r.commandLine->config;
    ASSERT_TRUE(c.serverListen);
    EXPECT_EQ(FormatEndpoint(*c.serverListen), "0.0.0.0:80");
    EXPECT_FALSE(c.testListen);
    EXPECT_EQ(c.policy, TestPolicy::SamePort);
    Ipv4Endpoint named;
    EXPECT_FALSE(ReplyNamesTestServer(c, named)) << "no test server configured: replies say unavailable";
}

TEST(ServerConfig, TestServerNamedInRepliesDefaultsToTheTestListenAddress)
{
    const auto r = Parse({"--server-listen", "127.0.0.1:8080", "--test-listen=127.0.0.1:3479"});
    ASSERT_TRUE(r.commandLine) << r.error;
    Ipv4Endpoint named;
    ASSERT_TRUE(ReplyNamesTestServer(r.commandLine->config, named));
    EXPECT_EQ(FormatEndpoint(named), "127.0.0.1:3479");

    // A wildcard listen address cannot itself be named to clients, so --test-server gives the
    // endpoint replies carry. Without it, parsing fails with a "give --test-server" error, as a
    // bad-flag case shows.
    const auto publicName = Parse({"--test-listen", "0.0.0.0:3479", "--test-server", "198.51.100.7:3479"});
    ASSERT_TRUE(publicName.commandLine) << publicName.error;
    ASSERT_TRUE(ReplyNamesTestServer(publicName.commandLine->config, named));
    EXPECT_EQ(FormatEndpoint(named), "198.51.100.7:3479");

    const auto down = Parse({"--test-listen", "127.0.0.1:3479", "--test-server-state", "down"});
    ASSERT_TRUE(down.commandLine) << down.error;
    EXPECT_FALSE(ReplyNamesTestServer(down.commandLine->config, named)) << "a test server marked down is not named";
}

TEST(ServerConfig, HelpAndVersion)
{
    // Help and version parse into actions rather than errors, so commandLine is set and can be
    // dereferenced.
    EXPECT_EQ(Parse({"--help"}).commandLine->action, CommandLine::Action::Help);
    EXPECT_EQ(Parse({"--version"}).commandLine->action, CommandLine::Action::Version);
    EXPECT_NE(std::string(ConfigParser::HelpText()).find("--policy same-port|other-port"), std::string::npos);
}

TEST(ServerConfig, BadFlagsNameTheFlag)
{
    // Each row needs only a substring of the error. Hostnames and port 0 are refused as endpoints.
    // The later rows fail on combinations of settings: no listener to run, a metrics listener off
    // loopback, other-port without a test listener, a wildcard test listener without
    // --test-server, and --other-port equal to the test port.
    const struct {
        std::vector<std::string> args;
        std::string expected;
    } cases[] = {
        {{"--policy", "random"}, "--policy: 'random' is not one of same-port, other-port"},
        {{"--server-listen", "localhost:80"}, "--server-listen: 'localhost:80' is not ADDR:PORT"},
        {{"--test-listen", "127.0.0.1:0"}, "--test-listen: '127.0.0.1:0' is not ADDR:PORT"},
        {{"--rate-limit", "-5"}, "--rate-limit: '-5' is not a number from 1 to 10000000"},
        {{"--workers", "12x"}, "--workers: '12x' is not a number"},
        {{"--bogus", "1"}, "--bogus: unknown setting 'bogus'"},
        {{"--user"}, "--user needs a value"},
        {{"stray"}, "unexpected argument 'stray'"},
        {{"--server-listen", "none"}, "nothing to run"},
        {{"--metrics-listen", "0.0.0.0:9100"}, "must be a loopback address"},
        {{"--policy", "other-port"}, "--policy other-port needs --test-listen"},
        {{"--test-listen", "0.0.0.0:3479"}, "give --test-server"},
        {{"--test-listen", "127.0.0.1:3479", "--other-port", "3479"}, "--other-port must be a port other"},
        {{"--config", "/nonexistent/talvora.conf"}, "cannot read config file '/nonexistent/talvora.conf'"},
    };
    for (const auto& c : cases) {
        const auto r = Parse(c.args);
        EXPECT_FALSE(r.commandLine) << c.expected;
        EXPECT_NE(r.error.find(c.expected), std::string::npos)
            << "expected '" << c.expected << "', got '" << r.error << "'";
    }
}

TEST(ServerConfig, FileSetsValuesAndFlagsWin)
{
    TempFile file("# sample\n"
                  "server-listen = 127.0.0.2:8000\n"
                  "\n"
                  "test-listen=127.0.0.2:8001\r\n"
                  "  policy = other-port  \n"
                  "rate-limit = 50\n");
    // The file shows the accepted line syntax: comments, blank lines, CRLF endings, and
    // surrounding spaces with or without spaces around the equals sign. The rate-limit flag is
    // given before --config, yet it still overrides the file.
    const auto r = Parse({"--rate-limit", "70", "--config", file.Path()});
    ASSERT_TRUE(r.commandLine) << r.error;
    const ServerConfig& c = r.commandLine->config;
    EXPECT_EQ(FormatEndpoint(*c.serverListen), "127.0.0.2:8000");
    EXPECT_EQ(FormatEndpoint(*c.testListen), "127.0.0.2:8001");
    EXPECT_EQ(c.policy, TestPolicy::OtherPort);
    EXPECT_EQ(c.rateLimit, 70u) << "the flag wins over the file whatever the order";
    EXPECT_EQ(c.configFile, file.Path());
}

TEST(ServerConfig, BadFileLinesNameFileAndLine)
{
    const struct {
        const char* content;
        const char* expected; // after "<path>:"
    } cases[] = {
        {"policy = same-port\nbogus = 1\n", ":2: unknown setting 'bogus'"},
        {"\n\n# comment\nserver-listen 127.0.0.1:80\n", ":4: expected 'key = value'"},
        {"test-listen = 127.0.0.1:99999\n", ":1: '127.0.0.1:99999' is not ADDR:PORT"},
        {"config = /etc/other\n", ":1: 'config' cannot be set inside a config file"},
        {"require-referral = maybe\n", ":1: 'maybe' is not yes or no"},
    };
    for (const auto& c : cases) {
        TempFile file(c.content);
        const auto r = Parse({"--config", file.Path()});
        EXPECT_FALSE(r.commandLine) << c.expected;
        // rfind starting at position 0 only matches a prefix, so this checks that the error begins
        // with the file path.
        EXPECT_EQ(r.error.rfind(file.Path(), 0), 0u) << "error starts with the file name: " << r.error;
        EXPECT_NE(r.error.find(c.expected), std::string::npos)
            << "expected '" << c.expected << "', got '" << r.error << "'";
    }
}

TEST(ServerConfig, EndpointParsingIsStrict)
{
    EXPECT_TRUE(ParseEndpoint("10.0.0.1:8080"));
    // Each of these is rejected for one reason: a missing port, an empty port, a missing address,
    // trailing junk, three octets, a port over 65535, a leading space, or a leading zero with a
    // plus sign.
    for (const char* bad : {"10.0.0.1", "10.0.0.1:", ":80", "10.0.0.1:80x", "10.0.0:80", "10.0.0.1:65536",
                            " 10.0.0.1:80", "010.0.0.1:+80"}) {
        EXPECT_FALSE(ParseEndpoint(bad)) << bad;
    }
}

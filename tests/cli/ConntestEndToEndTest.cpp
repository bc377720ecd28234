// The native conntest binary against a loopback responder.

#include "LoopbackResponder.h"
#include "ProcessRunner.h"
#include "SocketPlatform.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

// The path of the conntest binary that every test here spawns, taken from the CONNTEST_PATH macro.
const std::string kConntest = CONNTEST_PATH;

// Expected output must show the same local address the binary prints. It falls back to "unknown"
// when LookUpLocalAddressText fails, so the expected header still matches on such hosts.
std::string LocalAddressForHeader()
{
    std::string text;
    return LookUpLocalAddressText(text) ? text : "unknown";
}

// A local port nobody uses at the moment.
std::uint16_t FreeLocalPort()
{
    // Binding to port 0 makes the kernel choose an unused UDP port. The socket is closed before
    // returning, so the port is only likely, not certain, to be free when conntest binds it.
    const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    const sockaddr_in any = ToSockaddr(Ipv4Endpoint{0, 0});
    sockaddr_in bound{};
    socklen_t length = sizeof bound;
    ::bind(fd, reinterpret_cast<const sockaddr*>(&any), sizeof any);
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&bound), &length);
    ::close(fd);
    // getsockname reports the port in network byte order; ntohs turns it into host order.
    return ntohs(bound.sin_port);
}

std::string Header(const std::string& server, std::uint16_t serverPort, std::uint16_t localPort)
{
    return "Local Network Information:\nLocal IP: " + LocalAddressForHeader() + ", Port: " + std::to_string(localPort) +
           "\nServer IP: " + server + ", Port: " + std::to_string(serverPort) + "\n\n";
}

// Printed once for each request sent to the server, so retries repeat it; the silent-server test
// expects it three times.
const char* const kRequestLine = ">>> Sending test data to Talvora server, waiting for server reply ...\n";

// Points conntest at the responder's server socket and a chosen local port, then appends any extra
// options. The 10 s default limit covers every exchange except the 15 s give-up.
ProcessResult RunConntest(const LoopbackResponder& responder, std::uint16_t localPort,
                          std::vector<std::string> extra = {}, int timeLimitMs = 10000)
{
    std::vector<std::string> args = {"--server",      FormatDottedIpv4(responder.Server().address),
                                     "--server-port", std::to_string(responder.Server().port),
                                     "--local-port",  std::to_string(localPort)};
    args.insert(args.end(), extra.begin(), extra.end());
    return RunProcess(kConntest, args, timeLimitMs);
}

} // namespace

// Full pass: one request, one probe answered with peer data and one acknowledgement. The result is
// verdict GO, exit status 0 and an empty stderr.
TEST(Conntest, PassingTestPrintsTheLogAndGo)
{
    LoopbackResponder responder;
    ASSERT_TRUE(responder.Ok());
    const std::uint16_t localPort = FreeLocalPort();
    const ProcessResult result = RunConntest(responder, localPort);
    EXPECT_EQ(result.exitStatus, 0) << result.err;
    EXPECT_EQ(result.out, Header("127.0.0.1", responder.Server().port, localPort) + kRequestLine +
                              "<<< Talvora server replied OK, waiting for Peer-to-Peer test ...\n"
                              "<<< Receive Peer-to-Peer test data OK !\n"
                              "GO\n");
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(responder.Requests(), 1);
    EXPECT_EQ(responder.Probes(), 1);
    EXPECT_EQ(responder.Acks(), 1);
}

// The server's reply says no test server is available, so conntest stops after that reply, prints
// MAYBE and exits with 2.
TEST(Conntest, NoTestServerGivesMaybe)
{
    LoopbackResponder responder(LoopbackResponder::Mode::NoTestServer);
    ASSERT_TRUE(responder.Ok());
    const std::uint16_t localPort = FreeLocalPort();
    const ProcessResult result = RunConntest(responder, localPort);
    EXPECT_EQ(result.exitStatus, 2) << result.err;
    EXPECT_EQ(result.out, Header("127.0.0.1", responder.Server().port, localPort) + kRequestLine +
                              "<<< Talvora server replied OK, but test server is not available, the test procedure "
                              "is aborted.\nMAYBE\n");
}

TEST(Conntest, JsonReportCarriesStateVerdictLogAndElapsedTime)
{
    LoopbackResponder responder;
    ASSERT_TRUE(responder.Ok());
    const ProcessResult result = RunConntest(responder, FreeLocalPort(), {"--json"});
    EXPECT_EQ(result.exitStatus, 0) << result.err;
    const std::string& json = result.out;
    // rfind at position 0 acts as a starts-with check. The report must open with these fields in
    // exactly this order.
    EXPECT_EQ(json.rfind("{\"state\":4,\"verdict\":\"GO\",\"verdictCode\":0,\"exitStatus\":0,", 0), 0u) << json;
    // Each printed line becomes one string in "log". The header's blank line shows up as the empty
    // string that the next search begins with.
    EXPECT_NE(json.find("\"log\":[\"Local Network Information:\",\"Local IP: "), std::string::npos) << json;
    EXPECT_NE(json.find(",\"\",\">>> Sending test data to Talvora server, waiting for server reply ...\","
                        "\"<<< Talvora server replied OK, waiting for Peer-to-Peer test ...\","
                        "\"<<< Receive Peer-to-Peer test data OK !\"],\"elapsedMs\":"),
              std::string::npos)
        << json;
    EXPECT_EQ(json.back(), '\n');
    // Exactly one newline, and it is the last character, so the whole report is a single line.
    EXPECT_EQ(std::count(json.begin(), json.end(), '\n'), 1) << "one object, one line";
}

TEST(Conntest, ClosedServerPortIsReportedAsUnreachable)
{
    // A port that was free a moment ago: Linux answers with ICMP port unreachable.
    const std::uint16_t closedPort = FreeLocalPort();
    // A second free port, used for conntest's own socket.
    const std::uint16_t localPort = FreeLocalPort();
    const ProcessResult result = RunProcess(kConntest,
                                            {"--server", "127.0.0.1", "--server-port", std::to_string(closedPort),
                                             "--local-port", std::to_string(localPort)},
                                            10000);
    // Exit status 1 with the failure lines and no verdict word.
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_EQ(result.out, Header("127.0.0.1", closedPort, localPort) + kRequestLine +
                              "[Test failed, try later!]\n--------Talvora UDP port unreachable.\n");
}

TEST(Conntest, RefusesAnUnusableServerAddress)
{
    const ProcessResult result = RunProcess(kConntest, {"--server", "224.0.0.1", "--local-port", "0"}, 10000);
    EXPECT_EQ(result.exitStatus, 1);
    // The header is still printed, but no request line follows the error.
    EXPECT_EQ(result.out, Header("224.0.0.1", 80, 0) + "[Error: Invalid server IP address]\n");
}

TEST(Conntest, LocalPortInUseIsABindError)
{
    LoopbackResponder responder;
    ASSERT_TRUE(responder.Ok());
    // Holding a bound UDP socket on a port makes conntest's own bind to that port fail.
    const int blocker = ::socket(AF_INET, SOCK_DGRAM, 0);
    const sockaddr_in any = ToSockaddr(Ipv4Endpoint{0, 0});
    sockaddr_in bound{};
    socklen_t length = sizeof bound;
    ASSERT_EQ(::bind(blocker, reinterpret_cast<const sockaddr*>(&any), sizeof any), 0);
    ::getsockname(blocker, reinterpret_cast<sockaddr*>(&bound), &length);
    const std::uint16_t port = ntohs(bound.sin_port);
    const ProcessResult result = RunConntest(responder, port);
    ::close(blocker);
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_EQ(result.out,
              Header("127.0.0.1", responder.Server().port, port) + "[Socket Error--Bind() function Error]\n");
    // Zero requests proves conntest gave up before sending anything.
    EXPECT_EQ(responder.Requests(), 0);
}

TEST(Conntest, BadUsageExitsWith64AndSaysWhy)
{
    struct Case {
        std::vector<std::string> args;
        const char* message;
    };
    // Each malformed command line must give exit status 64, an empty stdout, and on stderr the
    // reason followed by a hint to use --help.
    const std::vector<Case> cases = {
        {{"--frobnicate"}, "unknown argument '--frobnicate'"},
        {{"extra"}, "unknown argument 'extra'"},
        {{"--server"}, "option --server needs a value"},
        {{"--server-port", "0"}, "--server-port needs a port number from 1 to 65535, got '0'"},
        {{"--server-port", "65536"}, "--server-port needs a port number from 1 to 65535, got '65536'"},
        {{"--local-port", "-1"}, "--local-port needs a port number from 0 to 65535, got '-1'"},
        {{"--local-port", "12x"}, "--local-port needs a port number from 0 to 65535, got '12x'"},
        {{"--json=yes"}, "option --json takes no value"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        const ProcessResult result = RunProcess(kConntest, c.args, 10000);
        EXPECT_EQ(result.exitStatus, 64);
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(result.err, std::string("conntest: ") + c.message + "\nTry 'conntest --help' for the options.\n");
    }
}

TEST(Conntest, HelpAndVersion)
{
    const ProcessResult help = RunProcess(kConntest, {"--help"}, 10000);
    EXPECT_EQ(help.exitStatus, 0);
    // Starts-with check on the usage line.
    EXPECT_EQ(help.out.rfind("Usage: conntest [--server ADDRESS]", 0), 0u);
    // The help text must name the built-in default server address.
    EXPECT_NE(help.out.find(TALVORA_DEFAULT_SERVER_IP), std::string::npos);
    const ProcessResult version = RunProcess(kConntest, {"--version"}, 10000);
    EXPECT_EQ(version.exitStatus, 0);
    EXPECT_EQ(version.out, "conntest 1.0.0.1\n");
}

// Copies the binary into a private directory with a Config.ini beside it, since conntest looks for
// the file next to the program.
TEST(Conntest, ServerAddressComesFromConfigIniBesideTheProgram)
{
    // 127.0.0.2 is loopback too, so the configured address can be told apart
    // from a built-in 127.0.0.1.
    LoopbackResponder responder(LoopbackResponder::Mode::Pass, 0x7F000002);
    ASSERT_TRUE(responder.Ok());
    // The pid and the responder's port keep the directory name apart from other runs of this test.
    const auto dir = std::filesystem::temp_directory_path() /
                     ("conntest-config-" + std::to_string(::getpid()) + "-" + std::to_string(responder.Server().port));
    std::filesystem::create_directories(dir);
    const auto program = dir / "conntest";
    std::filesystem::copy_file(kConntest, program, std::filesystem::copy_options::overwrite_existing);
    {
        std::ofstream ini(dir / "Config.ini", std::ios::binary);
        ini << "[IP Setting]\r\nUserDefinedIP=127.0.0.2\r\nDefaultIP=127.0.0.1\r\n";
    }
    const ProcessResult result =
        RunProcess(program.string(),
                   {"--server-port", std::to_string(responder.Server().port), "--local-port", "0", "--json"}, 10000);
    EXPECT_EQ(result.exitStatus, 0) << result.out << result.err;
    EXPECT_NE(result.out.find("\"server\":\"127.0.0.2\""), std::string::npos) << result.out;
    EXPECT_NE(result.out.find("\"Server IP: 127.0.0.2, Port: " + std::to_string(responder.Server().port) + "\""),
              std::string::npos);

    // --server wins over the file; the file is only read, never written.
    const ProcessResult overridden = RunProcess(program.string(), {"--server", "0.0.0.0", "--json"}, 10000);
    // Only the reported server address is checked here, not the outcome of the run.
    EXPECT_NE(overridden.out.find("\"server\":\"0.0.0.0\""), std::string::npos) << overridden.out;
    std::ifstream ini(dir / "Config.ini", std::ios::binary);
    // A byte-for-byte comparison shows the file was left untouched.
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(ini), {}),
              "[IP Setting]\r\nUserDefinedIP=127.0.0.2\r\nDefaultIP=127.0.0.1\r\n");

    // Without the file the built-in default stands. Only run it where that
    // default is on loopback: tests send nowhere else.
    std::filesystem::remove(dir / "Config.ini");
    // Starts-with check on the built-in address.
    if (std::string(TALVORA_DEFAULT_SERVER_IP).rfind("127.", 0) == 0) {
        const ProcessResult builtIn =
            RunProcess(program.string(), {"--server-port", std::to_string(FreeLocalPort()), "--json"}, 10000);
        EXPECT_NE(builtIn.out.find(std::string("\"server\":\"") + TALVORA_DEFAULT_SERVER_IP + "\""), std::string::npos)
            << builtIn.out;
        // A run without the file must not create one.
        EXPECT_FALSE(std::filesystem::exists(dir / "Config.ini"));
    }
    // EXPECT failures do not end the test early, so the directory is removed in every run that
    // created it.
    std::filesystem::remove_all(dir);
}

// The one test that takes real time: the give-up after 15 s of silence.
// Every timing detail is covered on the virtual clock in the engine's tests.
TEST(Conntest, SilentServerGivesNoGoAfterFifteenSeconds)
{
    LoopbackResponder responder(LoopbackResponder::Mode::SilentServer);
    ASSERT_TRUE(responder.Ok());
    const std::uint16_t localPort = FreeLocalPort();
    // A 25 s limit leaves room for the 15 s give-up plus start-up time.
    const ProcessResult result = RunConntest(responder, localPort, {}, 25000);
    EXPECT_EQ(result.exitStatus, 3);
    // Three request lines before the failure message and NO GO, matching the three requests the
    // responder counted.
    EXPECT_EQ(result.out, Header("127.0.0.1", responder.Server().port, localPort) + kRequestLine + kRequestLine +
                              kRequestLine + "[Contact Talvora server failed !]\nNO GO\n");
    EXPECT_EQ(responder.Requests(), 3);
}

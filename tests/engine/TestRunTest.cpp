// The test run over the fake socket layer, on a virtual clock.

#include "RunHarness.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// The header is built from the fake layer's local address and the harness's ports. Each header
// line ends with a line break, while Lines puts one before each line, so header plus Lines has
// exactly one break between lines.
const char* const kHeader = "Local Network Information:\r\n"
                            "Local IP: 192.0.2.2, Port: 2350\r\n"
                            "Server IP: 192.0.2.10, Port: 80\r\n";
const char* const kRequestLine = ">>> Sending test data to Talvora server, waiting for server reply ...";
const char* const kWaitingLine = "<<< Talvora server replied OK, waiting for Peer-to-Peer test ...";
const char* const kGoLine = "<<< Receive Peer-to-Peer test data OK !";
const char* const kMaybeLine =
    "<<< Talvora server replied OK, but test server is not available, the test procedure is aborted.";
const char* const kServerGiveUp = "[Contact Talvora server failed !]\r\n";
const char* const kPeerGiveUp = "\r\n[Peer to Peer test failed !]";
const char* const kSendError = "[Error: Sending test data error]";
const char* const kReadFailed = "[Test failed, try later!]";
const char* const kUnreachable = "--------Talvora UDP port unreachable.";
const char* const kReceiveError = "[Socket Error--Receive data Error]";

// Each line gets a leading CRLF, as the run writes its log lines after the header. An empty list
// gives an empty string, and two lines a and b give CRLF a CRLF b.
std::string Lines(std::initializer_list<const char*> lines)
{
    std::string text;
    for (const char* line : lines)
        text += std::string("\r\n") + line;
    return text;
}

// The virtual send times, in send order, for comparing with the timer schedule.
std::vector<long long> Times(const std::vector<FakeSocketLayer::Sent>& sent)
{
    std::vector<long long> times;
    for (const auto& s : sent)
        times.push_back(s.atMs);
    return times;
}

} // namespace

TEST(TestRun, PassingRoadWritesTheExactLogAndEndsWithGo)
{
    RunHarness h;
    h.Start();
    EXPECT_EQ(h.run.GetState(), TEST_STATE_RUNNING);
    // 700 ms stays short of the first resend, so only one request goes out before the reply.
    h.Advance(700);
    h.ReplyWithTestServer();
    h.Advance(40);
    h.PeerData();

    EXPECT_EQ(h.log.str(), std::string(kHeader) + Lines({kRequestLine, kWaitingLine, kGoLine}));
    EXPECT_EQ(h.run.GetState(), TEST_STATE_PASSED);
    ASSERT_EQ(h.verdicts.size(), 1u);
    EXPECT_EQ(h.verdicts[0].verdict, TEST_VERDICT_GO);
    EXPECT_EQ(h.verdicts[0].state, TEST_STATE_PASSED);

    // What went out: the request to the server, one probe to the test server,
    // the acknowledgement to the data's sender; each exactly its length.
    ASSERT_EQ(h.sockets.sent.size(), 3u);
    // The request is exactly six bytes, sent to the server; the fake records the bytes each send
    // was given.
    EXPECT_EQ(h.sockets.sent[0].bytes, std::vector<std::uint8_t>({0x00, 0x06, 0x00, 0x00, 0x13, 0x00}));
    EXPECT_EQ(h.sockets.sent[0].to, RunHarness::kServer);
    EXPECT_EQ(ReadMessageType(h.sockets.sent[1].bytes), MSG_PEER_PROBE);
    EXPECT_EQ(h.sockets.sent[1].bytes.size(), kPeerProbeSize);
    EXPECT_EQ(h.sockets.sent[1].to, RunHarness::kTestServer);
    EXPECT_EQ(h.sockets.sent[2].bytes, std::vector<std::uint8_t>({0x00, 0x06, 0x20, 0x00, 0x03, 0x30}));
    EXPECT_EQ(h.sockets.sent[2].to, RunHarness::kTestServer);

    // The buttons follow the state; the restart comes after the verdict.
    EXPECT_EQ(h.buttonStates, std::vector<int>({TEST_STATE_RUNNING, TEST_STATE_PASSED}));
    EXPECT_EQ(h.events.back(), "EnableRestart");
    EXPECT_EQ(h.events[h.events.size() - 2], "ShowVerdict(0)");
    EXPECT_EQ(h.enableRestarts, 2); // after the reply and after the data

    // Nothing that could disturb the verdict is still running.
    EXPECT_FALSE(h.verdicts[0].serverTimerRunning);
    EXPECT_FALSE(h.verdicts[0].peerTimerRunning);
    // At GO the socket stays open with notifications off, unlike MAYBE and NO GO, which close it.
    EXPECT_TRUE(h.verdicts[0].socketOpen);
    EXPECT_FALSE(h.verdicts[0].notifying);

    // Nothing happens afterwards either.
    h.Advance(60000);
    EXPECT_EQ(h.verdicts.size(), 1u);
    EXPECT_EQ(h.sockets.sent.size(), 3u);
}

TEST(TestRun, AnAcknowledgementGoesToThePortTheDataCameFrom)
{
    RunHarness h;
    h.Start();
    h.ReplyWithTestServer();
    const Ipv4Endpoint otherPort{RunHarness::kTestServer.address, 40001};
    h.PeerData(otherPort);
    EXPECT_EQ(h.run.GetState(), TEST_STATE_PASSED);
    // The data was accepted from another port of the test server's address, so peer data is
    // matched by address alone, while server replies must match address and port. The
    // acknowledgement still goes to the exact port the data came from.
    EXPECT_EQ(h.sockets.SentOfType(MSG_PEER_ACK).at(0).to, otherPort);
}

TEST(TestRun, SilentServerGetsThreeRequestsAndNoGoAtFifteenSeconds)
{
    RunHarness h;
    h.Start();
    // SERVER_TIMER ticks every 5000 ms. The ticks at 5000 and 10000 resend, and the third at 15000
    // gives up, so 14999 is the last moment without a verdict.
    h.Advance(14999);
    EXPECT_TRUE(h.verdicts.empty());
    h.Advance(1);

    EXPECT_EQ(Times(h.sockets.SentOfType(MSG_SERVER_TEST)), std::vector<long long>({0, 5000, 10000}));
    EXPECT_EQ(h.sockets.sent.size(), 3u);
    EXPECT_EQ(h.log.str(), std::string(kHeader) + Lines({kRequestLine, kRequestLine, kRequestLine, kServerGiveUp}));
    ASSERT_EQ(h.verdicts.size(), 1u);
    EXPECT_EQ(h.verdicts[0].verdict, TEST_VERDICT_NO_GO);
    EXPECT_EQ(h.verdicts[0].atMs, 15000);
    EXPECT_EQ(h.verdicts[0].state, TEST_STATE_FAILED);
    EXPECT_FALSE(h.verdicts[0].serverTimerRunning);
    // NO GO closes the socket and drops the handle before the verdict is shown.
    EXPECT_FALSE(h.verdicts[0].socketOpen);
    EXPECT_EQ(h.run.GetSocket(), kInvalidSocket);
    // No datagram was ever read, so no restart was enabled.
    EXPECT_EQ(h.enableRestarts, 0);
    h.Advance(60000);
    EXPECT_EQ(h.verdicts.size(), 1u);
}

TEST(TestRun, SilentTestServerGetsSixProbesAndNoGoEighteenSecondsAfterTheReply)
{
    RunHarness h;
    h.Start();
    h.Advance(1000);
    h.ReplyWithTestServer();
    // The reply at 1000 sends the first probe at once and starts PEER_TIMER at 3000 ms. The ticks
    // at 4000 to 16000 send five more, and the sixth tick, at 1000 + 6 * 3000 = 19000, gives up.
    h.Advance(17999);
    EXPECT_TRUE(h.verdicts.empty());
    h.Advance(1);

    EXPECT_EQ(Times(h.sockets.SentOfType(MSG_PEER_PROBE)),
              std::vector<long long>({1000, 4000, 7000, 10000, 13000, 16000}));
    EXPECT_EQ(h.sockets.SentOfType(MSG_SERVER_TEST).size(), 1u) << "the reply stops the resends";
    EXPECT_EQ(h.log.str(), std::string(kHeader) + Lines({kRequestLine, kWaitingLine, kPeerGiveUp}));
    ASSERT_EQ(h.verdicts.size(), 1u);
    EXPECT_EQ(h.verdicts[0].verdict, TEST_VERDICT_NO_GO);
    EXPECT_EQ(h.verdicts[0].atMs, 19000);
    EXPECT_FALSE(h.verdicts[0].peerTimerRunning);
    EXPECT_FALSE(h.verdicts[0].socketOpen);
    EXPECT_EQ(h.run.GetState(), TEST_STATE_FAILED);
}

TEST(TestRun, ASecondReplyReplacesTheTestServerRestartsThePeriodButKeepsTheCount)
{
    RunHarness h;
    h.Start();
    h.ReplyWithTestServer(RunHarness::kTestServer);
    h.Advance(4000); // one tick at 3000
    h.ReplyWithTestServer(RunHarness::kOtherTestServer);
    EXPECT_EQ(h.log.str(), std::string(kHeader) + Lines({kRequestLine, kWaitingLine, kWaitingLine}));
    EXPECT_EQ(h.run.GetTestServerAddress(), RunHarness::kOtherTestServer);
    const auto probes = h.sockets.SentOfType(MSG_PEER_PROBE);
    ASSERT_EQ(probes.size(), 3u);
    EXPECT_EQ(probes[2].atMs, 4000) << "one more probe at once";
    EXPECT_EQ(probes[2].to, RunHarness::kOtherTestServer);

    // Period restarted at 4000: ticks at 7000, 10000, ...; the sixth tick in
    // all (one came before the second reply) gives up at 4000 + 5 * 3000.
    h.Advance(14999 - 4000);
    EXPECT_TRUE(h.verdicts.empty());
    EXPECT_EQ(h.run.GetPeerTicks(), 4); // 3000, 7000, 10000, 13000
    // Probes went out at 0, 3000, the second reply's 4000, then 7000 to 16000, seven in all. The
    // sixth tick, at 19000, ends the run.
    h.Advance(16000);
    ASSERT_EQ(h.verdicts.size(), 1u);
    EXPECT_EQ(h.verdicts[0].atMs, 19000);
    EXPECT_EQ(h.sockets.SentOfType(MSG_PEER_PROBE).size(), 7u);

    // Data from the first test server no longer counts.
    RunHarness g;
    g.Start();
    g.ReplyWithTestServer(RunHarness::kTestServer);
    g.ReplyWithTestServer(RunHarness::kOtherTestServer);
    g.PeerData(RunHarness::kTestServer);
    EXPECT_EQ(g.run.GetState(), TEST_STATE_RUNNING);
    g.PeerData(RunHarness::kOtherTestServer);
    EXPECT_EQ(g.run.GetState(), TEST_STATE_PASSED);
}

TEST(TestRun, NoTestServerEndsWithMaybeAndStopsEverything)
{
    RunHarness h;
    // Started in RUNNING_AGAIN, the run shows that entry state in the buttons until the MAYBE.
    h.Start(TEST_STATE_RUNNING_AGAIN);
    EXPECT_EQ(h.run.GetState(), TEST_STATE_RUNNING_AGAIN);
    const SocketHandle socket = h.run.GetSocket();
    h.ReplyWithoutTestServer();

    EXPECT_EQ(h.log.str(), std::string(kHeader) + Lines({kRequestLine, kMaybeLine}));
    EXPECT_EQ(h.run.GetState(), TEST_STATE_ABORTED);
    ASSERT_EQ(h.verdicts.size(), 1u);
    EXPECT_EQ(h.verdicts[0].verdict, TEST_VERDICT_MAYBE);
    EXPECT_EQ(h.verdicts[0].state, TEST_STATE_ABORTED);
    EXPECT_FALSE(h.verdicts[0].serverTimerRunning);
    EXPECT_FALSE(h.verdicts[0].socketOpen);
    EXPECT_FALSE(h.sockets.IsOpen(socket));
    // The notifications are stopped before the socket is closed.
    const auto& calls = h.sockets.calls;
    const auto stop = std::find(calls.begin(), calls.end(), "StopReadNotify(" + std::to_string(socket) + ")");
    const auto close = std::find(calls.begin(), calls.end(), "Close(" + std::to_string(socket) + ")");
    EXPECT_TRUE(stop < close && close != calls.end());
    EXPECT_EQ(h.events.back(), "EnableRestart");
    EXPECT_EQ(h.buttonStates, std::vector<int>({TEST_STATE_RUNNING_AGAIN, TEST_STATE_ABORTED}));
}

TEST(TestRun, MaybeAfterAnEarlierReplyAlsoStopsTheProbes)
{
    RunHarness h;
    h.Start();
    h.ReplyWithTestServer();
    h.ReplyWithoutTestServer();
    ASSERT_EQ(h.verdicts.size(), 1u);
    EXPECT_FALSE(h.verdicts[0].peerTimerRunning);
    h.Advance(60000);
    EXPECT_EQ(h.verdicts.size(), 1u) << "no NO GO after the MAYBE";
    EXPECT_EQ(h.sockets.SentOfType(MSG_PEER_PROBE).size(), 1u);
    EXPECT_EQ(h.run.GetState(), TEST_STATE_ABORTED);
}

TEST(TestRun, FailedReadsWriteTwoLinesAndEndWithoutVerdict)
{
    struct Case {
        const char* name;
        std::function<void(RunHarness&)> fail;
        const char* secondLine;
    };
    // Connection reset gets its own second line. Any other read error, an oversized datagram
    // included, gets the generic receive-error line. 1025 bytes is the smallest size that fails,
    // as the 1024-byte test shows.
    const std::vector<Case> cases = {
        {"port unreachable (10054)", [](RunHarness& h) { h.DeliverError(kErrorConnectionReset); }, kUnreachable},
        {"network down (10050)", [](RunHarness& h) { h.DeliverError(10050); }, kReceiveError},
        {"oversized datagram (10040)",
         [](RunHarness& h) { h.Deliver(std::vector<std::uint8_t>(1500, 0), RunHarness::kServer); }, kReceiveError},
        {"1025 bytes", [](RunHarness& h) { h.Deliver(std::vector<std::uint8_t>(1025, 0), RunHarness::kServer); },
         kReceiveError},
    };
    for (const Case& c : cases) {
        for (bool inPeerPhase : {false, true}) {
            SCOPED_TRACE(std::string(c.name) +
                         (inPeerPhase ? ", waiting for the test server" : ", waiting for the server"));
            RunHarness h;
            h.Start();
            if (inPeerPhase)
                h.ReplyWithTestServer();
            const int restartsBefore = h.enableRestarts;
            // Each failure is tried both before and after the reply, so it is tested while each of
            // the two timers is running.
            c.fail(h);
            const std::string expected = std::string(kHeader) +
                                         (inPeerPhase ? Lines({kRequestLine, kWaitingLine}) : Lines({kRequestLine})) +
                                         Lines({kReadFailed, c.secondLine});
            EXPECT_EQ(h.log.str(), expected);
            EXPECT_EQ(h.run.GetState(), TEST_STATE_FAILED);
            EXPECT_EQ(h.run.GetSocket(), kInvalidSocket);
            EXPECT_EQ(h.sockets.OpenSocketCount(), 0);
            EXPECT_TRUE(h.timers.empty());
            EXPECT_TRUE(h.verdicts.empty());
            // A failed read closes everything and logs two lines, but shows no verdict and enables
            // no restart, and no timer is left to end the run later.
            EXPECT_EQ(h.enableRestarts, restartsBefore);
            EXPECT_EQ(h.buttonStates.back(), TEST_STATE_FAILED);
            h.Advance(60000);
            EXPECT_TRUE(h.verdicts.empty());
        }
    }
}

TEST(TestRun, ADatagramOfExactly1024BytesIsRead)
{
    RunHarness h;
    h.Start();
    std::vector<std::uint8_t> big(1024, 0);
    const auto reply = BuildServerReply(ServerReply{true, RunHarness::kTestServer});
    // The reply sits at the front of 1024 bytes with zeros after it. The full buffer size is read,
    // and the trailing bytes are ignored.
    std::copy(reply.begin(), reply.end(), big.begin());
    h.Deliver(big, RunHarness::kServer);
    EXPECT_EQ(h.run.GetState(), TEST_STATE_RUNNING);
    EXPECT_EQ(h.log.str(), std::string(kHeader) + Lines({kRequestLine, kWaitingLine}));
}

TEST(TestRun, NotificationsOtherThanReadChangeNothing)
{
    // Write, accept and close bits, the same with an error in the high word, a combined word and
    // an empty word; none of them leads to a read.
    const std::uint32_t events[] = {0x0002 /*FD_WRITE*/,
                                    0x0008 /*FD_ACCEPT*/,
                                    0x0020 /*FD_CLOSE*/,
                                    (10054u << 16) | 0x0020,
                                    (10054u << 16) | 0x0002,
                                    0x0003,
                                    0};
    for (std::uint32_t event : events) {
        SCOPED_TRACE("event word " + std::to_string(event));
        RunHarness h;
        h.Start();
        // A queued error would fail the run if any read happened, so receives staying 0 proves the
        // event word was not treated as a read.
        h.sockets.Queue(h.run.GetSocket(), {{}, {}, kErrorConnectionReset});
        const std::string logBefore = h.log.str();
        const auto eventsBefore = h.events;
        h.Notify(h.run.GetSocket(), event);
        EXPECT_EQ(h.sockets.receives, 0);
        EXPECT_EQ(h.log.str(), logBefore);
        EXPECT_EQ(h.events, eventsBefore);
        EXPECT_EQ(h.run.GetState(), TEST_STATE_RUNNING);
    }
    // An error code in the high word does not stop a read notification.
    RunHarness h;
    h.Start();
    h.sockets.Queue(h.run.GetSocket(), {std::vector<std::uint8_t>(13, 0), RunHarness::kServer, 0});
    // The low word alone decides: FD_READ with an error in the high word still reads, and the 13
    // zero bytes are then consumed.
    h.Notify(h.run.GetSocket(), (10054u << 16) | FD_READ);
    EXPECT_EQ(h.sockets.receives, 1);
}

TEST(TestRun, StartAfterGoClosesTheOldSocketSoTheLocalPortBindsAgain)
{
    RunHarness h;
    h.Start();
    h.ReplyWithTestServer();
    h.PeerData();
    // GO leaves the first socket open, so the next Start must close it before binding the same
    // local port again.
    const SocketHandle first = h.run.GetSocket();
    ASSERT_TRUE(h.sockets.IsOpen(first)) << "GO leaves the socket open";

    h.Start();
    EXPECT_FALSE(h.sockets.IsOpen(first));
    EXPECT_NE(h.run.GetSocket(), first);
    EXPECT_TRUE(h.sockets.IsOpen(h.run.GetSocket()));
    EXPECT_EQ(h.run.GetState(), TEST_STATE_RUNNING);
    // The new start clears the log, so only the new header and one request line remain.
    EXPECT_EQ(h.log.str(), std::string(kHeader) + Lines({kRequestLine}));
    EXPECT_EQ(h.sockets.OpenSocketCount(), 1);
    // The first start-up is cleaned up before the second is made.
    EXPECT_EQ(h.sockets.startups, 2);
    EXPECT_EQ(h.sockets.cleanups, 1);
    h.ReplyWithTestServer();
    h.PeerData();
    EXPECT_EQ(h.run.GetState(), TEST_STATE_PASSED);
    EXPECT_EQ(h.verdicts.size(), 2u);
}

TEST(TestRun, EachEndingLeavesOnlyWhatItShould)
{
    struct Case {
        const char* name;
        std::function<void(RunHarness&)> drive;
        int state;
        bool socketOpen;
        bool notifying;
    };
    const std::vector<Case> cases = {
        {"GO",
         [](RunHarness& h) {
             h.ReplyWithTestServer();
             h.PeerData();
         },
         TEST_STATE_PASSED, true, false},
        {"MAYBE", [](RunHarness& h) { h.ReplyWithoutTestServer(); }, TEST_STATE_ABORTED, false, false},
        {"NO GO, server", [](RunHarness& h) { h.Advance(15000); }, TEST_STATE_FAILED, false, false},
        {"NO GO, test server",
         [](RunHarness& h) {
             h.ReplyWithTestServer();
             h.Advance(18000);
         },
         TEST_STATE_FAILED, false, false},
        {"failed read", [](RunHarness& h) { h.DeliverError(10054); }, TEST_STATE_FAILED, false, false},
        {"first request not sent",
         [](RunHarness& h) {
             // Every send fails, so the second Start made in this case fails at its first request.
             // That ending keeps its socket open and still notifying, which OnClose must release.
             h.sockets.sendResult = [](std::size_t, const FakeSocketLayer::Sent&) { return std::optional<int>(-1); };
             h.Start();
         },
         TEST_STATE_FAILED, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RunHarness h;
        h.Start();
        const SocketHandle socket = h.run.GetSocket();
        c.drive(h);
        // A run that dropped its handle is checked on the socket it had at the start; otherwise on
        // its current one.
        const SocketHandle last = h.run.GetSocket() == kInvalidSocket ? socket : h.run.GetSocket();
        EXPECT_EQ(h.run.GetState(), c.state);
        EXPECT_TRUE(h.timers.empty());
        EXPECT_EQ(h.sockets.IsOpen(last), c.socketOpen);
        EXPECT_EQ(h.sockets.IsNotifying(last), c.notifying);
        EXPECT_EQ(h.sockets.OpenSocketCount(), c.socketOpen ? 1 : 0);
        // Closing the window releases all of it.
        h.run.OnClose();
        EXPECT_EQ(h.sockets.OpenSocketCount(), 0);
        EXPECT_EQ(h.sockets.startups, h.sockets.cleanups);
        EXPECT_TRUE(h.timers.empty());
    }
}

TEST(TestRun, StartFailuresEndInStateThreeWithTheirLines)
{
    struct Case {
        const char* name;
        std::function<void(FakeSocketLayer&)> inject;
        std::string log;
        std::vector<int> buttons;
        int openSockets;
        int cleanups;
    };
    const std::string header = kHeader;
    // failAll reports -1 for every send. shortSend reports five bytes, one short of the six-byte
    // request, which counts as a failure all the same.
    const auto failAll = [](std::size_t, const FakeSocketLayer::Sent&) { return std::optional<int>(-1); };
    const auto shortSend = [](std::size_t, const FakeSocketLayer::Sent&) { return std::optional<int>(5); };
    // When start-up itself fails, nothing is logged and nothing needs cleanup. The later failures
    // log the header and clean up the start-up, except a failed first request, which keeps both
    // the socket and the start-up.
    const std::vector<Case> cases = {
        {"start-up fails", [](FakeSocketLayer& s) { s.failStartup = true; }, "", {3}, 0, 0},
        {"socket fails", [](FakeSocketLayer& s) { s.failOpen = true; }, header, {3}, 0, 1},
        {"bind fails",
         [](FakeSocketLayer& s) { s.failBind = true; },
         header + Lines({"[Socket Error--Bind() function Error]"}),
         {3},
         0,
         1},
        {"notification fails",
         [](FakeSocketLayer& s) { s.failNotify = true; },
         header + Lines({"WSAAsyncSelect Error"}),
         {3},
         0,
         1},
        {"first request fails",
         [&](FakeSocketLayer& s) { s.sendResult = failAll; },
         header + Lines({kRequestLine, kSendError}),
         {1, 3},
         1,
         0},
        {"first request short",
         [&](FakeSocketLayer& s) { s.sendResult = shortSend; },
         header + Lines({kRequestLine, kSendError}),
         {1, 3},
         1,
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RunHarness h;
        c.inject(h.sockets);
        h.Start();
        EXPECT_EQ(h.log.str(), c.log);
        EXPECT_EQ(h.run.GetState(), TEST_STATE_FAILED);
        EXPECT_EQ(h.buttonStates, c.buttons);
        EXPECT_EQ(h.sockets.OpenSocketCount(), c.openSockets);
        EXPECT_EQ(h.sockets.cleanups, c.cleanups);
        EXPECT_TRUE(h.timers.empty());
        EXPECT_TRUE(h.verdicts.empty());
        // The handle is only checked as cleared when no socket stayed open.
        if (c.openSockets == 0) {
            EXPECT_EQ(h.run.GetSocket(), kInvalidSocket);
        }
        h.Advance(60000);
        EXPECT_TRUE(h.verdicts.empty());

        // The run can always be started again, and then works.
        h.sockets = FakeSocketLayer{};
        h.sockets.clockMs = &h.nowMs;
        h.Start();
        h.ReplyWithTestServer();
        h.PeerData();
        EXPECT_EQ(h.run.GetState(), TEST_STATE_PASSED);
    }
}

TEST(TestRun, LostResendsProbesAndAcknowledgementsLeaveTheRunGoing)
{
    // A resend that fails is logged; the timer runs on and gives up as usual.
    RunHarness h;
    // Index 0 is the request at start, so index 1 is the resend at 5000. It logs a send error, and
    // the ticks at 10000 and 15000 go on as usual.
    h.sockets.sendResult = [](std::size_t index, const FakeSocketLayer::Sent&) {
        return index == 1 ? std::optional<int>(-1) : std::nullopt;
    };
    h.Start();
    h.Advance(15000);
    EXPECT_EQ(h.log.str(),
              std::string(kHeader) + Lines({kRequestLine, kRequestLine, kSendError, kRequestLine, kServerGiveUp}));
    EXPECT_EQ(h.verdicts.size(), 1u);

    // Lost probes are not logged; a lost acknowledgement leaves the run waiting.
    RunHarness g;
    g.sockets.sendResult = [](std::size_t, const FakeSocketLayer::Sent& s) {
        const auto type = ReadMessageType(s.bytes);
        // Probes and acknowledgements report three bytes, a short send; the fake still records
        // them in sent.
        return type == MSG_PEER_PROBE || type == MSG_PEER_ACK ? std::optional<int>(3) : std::nullopt;
    };
    g.Start();
    g.ReplyWithTestServer();
    g.Advance(3000);
    g.PeerData();
    // A short acknowledgement is not a GO: the run stays RUNNING, with PEER_TIMER running and
    // nothing logged.
    EXPECT_EQ(g.run.GetState(), TEST_STATE_RUNNING);
    EXPECT_EQ(g.log.str(), std::string(kHeader) + Lines({kRequestLine, kWaitingLine}));
    EXPECT_TRUE(g.TimerRunning(PEER_TIMER));
    g.sockets.sendResult = nullptr;
    g.PeerData();
    EXPECT_EQ(g.run.GetState(), TEST_STATE_PASSED);
    // Both acknowledgements count, because the fake records every send attempt, short ones
    // included.
    EXPECT_EQ(g.sockets.SentOfType(MSG_PEER_ACK).size(), 2u);
}

TEST(TestRun, DatagramsFromTheWrongSenderOrTooShortAreIgnored)
{
    struct Case {
        const char* name;
        std::function<void(RunHarness&)> deliver;
        bool afterReply;
    };
    // An address that is neither the server nor the test server.
    const Ipv4Endpoint stranger{0x0A000063u, 80};
    const auto reply = BuildServerReply(ServerReply{true, RunHarness::kTestServer});
    const auto noTestServer = BuildServerReply(ServerReply{false, {}});
    const std::vector<Case> cases = {
        {"reply from another address", [&](RunHarness& h) { h.Deliver(reply, stranger); }, false},
        {"reply from the server's address, another port",
         [&](RunHarness& h) {
             // Same address as the server but port 81; server replies must match the port too.
             h.Deliver(reply, Ipv4Endpoint{RunHarness::kServer.address, 81});
         },
         false},
        {"MAYBE reply from a stranger", [&](RunHarness& h) { h.Deliver(noTestServer, stranger); }, false},
        {"data before any reply", [](RunHarness& h) { h.PeerData(); }, false},
        {"data from the server", [](RunHarness& h) { h.PeerData(RunHarness::kServer); }, true},
        {"data from a stranger", [&](RunHarness& h) { h.PeerData(stranger); }, true},
        {"reply of 12 bytes",
         [&](RunHarness& h) {
             h.Deliver(std::vector<std::uint8_t>(reply.begin(), reply.end() - 1), RunHarness::kServer);
         },
         false},
        {"five bytes of data",
         [](RunHarness& h) {
             const auto data = BuildPeerData();
             h.Deliver(std::vector<std::uint8_t>(data.begin(), data.end() - 1), RunHarness::kTestServer);
         },
         true},
        {"empty datagram", [](RunHarness& h) { h.Deliver(std::vector<std::uint8_t>{}, RunHarness::kTestServer); },
         true},
        {"unknown type", [](RunHarness& h) { h.Deliver(BuildServerTest(), RunHarness::kServer); }, true},
        {"an echoed probe", [](RunHarness& h) { h.Deliver(BuildPeerProbe(), RunHarness::kTestServer); }, true},
        {"an acknowledgement", [](RunHarness& h) { h.Deliver(BuildPeerAck(), RunHarness::kTestServer); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RunHarness h;
        h.Start();
        if (c.afterReply)
            h.ReplyWithTestServer();
        const std::string logBefore = h.log.str();
        const auto timersBefore = h.timers.size();
        const auto sentBefore = h.sockets.sent.size();
        const int restartsBefore = h.enableRestarts;
        c.deliver(h);
        // An ignored datagram must change nothing in the run apart from the enabled restart.
        EXPECT_EQ(h.log.str(), logBefore);
        EXPECT_EQ(h.run.GetState(), TEST_STATE_RUNNING);
        EXPECT_EQ(h.timers.size(), timersBefore);
        EXPECT_EQ(h.sockets.sent.size(), sentBefore);
        EXPECT_TRUE(h.verdicts.empty());
        EXPECT_EQ(h.enableRestarts, restartsBefore + 1) << "a datagram read without error enables a restart";
        // The run goes on to its normal end.
        if (!c.afterReply)
            h.ReplyWithTestServer();
        h.PeerData();
        EXPECT_EQ(h.run.GetState(), TEST_STATE_PASSED);
    }
}

TEST(TestRun, LengthFieldsAreNotTrusted)
{
    struct Case {
        const char* name;
        std::vector<std::uint8_t> reply;
    };
    auto reply = BuildServerReply(ServerReply{true, RunHarness::kTestServer});
    std::vector<std::uint8_t> zeroLength(reply.begin(), reply.end());
    // The length field is overwritten with 0 and then with a large value, and a third copy is
    // padded to 200 bytes. The reply is still read by its fixed layout in each case.
    zeroLength[0] = zeroLength[1] = 0;
    std::vector<std::uint8_t> bigLength(reply.begin(), reply.end());
    bigLength[0] = 0xFF;
    std::vector<std::uint8_t> trailing(reply.begin(), reply.end());
    trailing.resize(200, 0xEE);
    for (const Case& c :
         std::vector<Case>{{"length 0", zeroLength}, {"length 0xFF0D", bigLength}, {"trailing bytes", trailing}}) {
        SCOPED_TRACE(c.name);
        RunHarness h;
        h.Start();
        h.Deliver(c.reply, RunHarness::kServer);
        EXPECT_EQ(h.run.GetTestServerAddress(), RunHarness::kTestServer);
        // Peer data with its first two bytes zeroed still passes, so those bytes are not checked
        // in data either.
        std::vector<std::uint8_t> data = {0x00, 0x00, 0x00, 0x00, 0x03, 0x30};
        h.Deliver(data, RunHarness::kTestServer);
        EXPECT_EQ(h.run.GetState(), TEST_STATE_PASSED);
    }
}

TEST(TestRun, AfterGoFurtherDataAndLateRepliesChangeNothing)
{
    RunHarness h;
    h.Start();
    h.ReplyWithTestServer();
    h.PeerData();
    const std::string logAtGo = h.log.str();
    const auto sentAtGo = h.sockets.sent.size();
    const int restarts = h.enableRestarts;

    // Notifications were stopped, but ones already queued still come.
    h.PeerData();
    h.ReplyWithTestServer();
    h.Advance(60000);
    EXPECT_EQ(h.log.str(), logAtGo);
    EXPECT_EQ(h.sockets.sent.size(), sentAtGo) << "no second acknowledgement, no probe";
    EXPECT_EQ(h.verdicts.size(), 1u);
    EXPECT_EQ(h.run.GetState(), TEST_STATE_PASSED);
    // Each of the two late datagrams is read without error and so enables a restart, though
    // neither changes anything else.
    EXPECT_EQ(h.enableRestarts, restarts + 2);
}

TEST(TestRun, NotificationsDuringTheVerdictAreHandledByTheRules)
{
    // MAYBE: a notification queued for the closed socket is dropped.
    RunHarness h;
    h.Start();
    const SocketHandle socket = h.run.GetSocket();
    // Inside the MAYBE dialog, data is queued on the already closed socket and time moves on.
    // Neither the notification nor the timers change the verdict count or the log.
    h.duringVerdict = [socket](RunHarness& r) {
        const auto data = BuildPeerData();
        r.sockets.Queue(socket, {std::vector<std::uint8_t>(data.begin(), data.end()), RunHarness::kTestServer, 0});
        r.Notify(socket);
        r.Advance(30000);
    };
    h.ReplyWithoutTestServer();
    EXPECT_EQ(h.run.GetState(), TEST_STATE_ABORTED);
    EXPECT_EQ(h.verdicts.size(), 1u);
    EXPECT_EQ(h.log.str(), std::string(kHeader) + Lines({kRequestLine, kMaybeLine}));

    // GO: a second datagram dispatched inside the dialog gets no acknowledgement.
    RunHarness g;
    g.Start();
    g.ReplyWithTestServer();
    g.duringVerdict = [](RunHarness& r) {
        // The hook clears itself first, so a second verdict would not recurse into it.
        r.duringVerdict = nullptr;
        r.PeerData();
    };
    g.PeerData();
    EXPECT_EQ(g.sockets.SentOfType(MSG_PEER_ACK).size(), 1u);
    EXPECT_EQ(g.verdicts.size(), 1u);
}

TEST(TestRun, AStartStopsTheTimersOfAnEarlierTest)
{
    // The earlier test waits for its test server (PEER_TIMER running) when a
    // new one starts; the old probes must neither go out nor end the new test.
    RunHarness h;
    h.Start();
    h.ReplyWithTestServer();
    h.Advance(1000);
    // Restarting at 1000 stops PEER_TIMER and restarts SERVER_TIMER from 1000, so the new test
    // gives up at 1000 + 15000 = 16000. After 14999 more it is 15999, one short.
    h.Start(TEST_STATE_RUNNING_AGAIN);
    EXPECT_FALSE(h.TimerRunning(PEER_TIMER));
    EXPECT_TRUE(h.TimerRunning(SERVER_TIMER));
    EXPECT_FALSE(h.run.HasTestServer());
    const auto probesBefore = h.sockets.SentOfType(MSG_PEER_PROBE).size();
    h.Advance(14999);
    EXPECT_EQ(h.sockets.SentOfType(MSG_PEER_PROBE).size(), probesBefore);
    EXPECT_TRUE(h.verdicts.empty());
    h.Advance(1);
    ASSERT_EQ(h.verdicts.size(), 1u);
    // The log holds only the new test's lines, since a start clears it.
    EXPECT_EQ(h.log.str(), std::string(kHeader) + Lines({kRequestLine, kRequestLine, kRequestLine, kServerGiveUp}));

    // A notification for the earlier socket is stale and is not even read.
    RunHarness g;
    g.Start();
    const SocketHandle first = g.run.GetSocket();
    g.Start();
    // The error queued on the old socket would fail the run if it were read.
    g.sockets.Queue(first, {{}, {}, kErrorConnectionReset});
    g.Notify(first);
    EXPECT_EQ(g.sockets.receives, 0);
    EXPECT_EQ(g.run.GetState(), TEST_STATE_RUNNING);

    // After a failed start an old SERVER_TIMER does not tick on either.
    RunHarness f;
    f.Start();
    f.Advance(2000);
    // The second start fails at bind, and the old SERVER_TIMER from the first start no longer
    // ticks; only the first request ever goes out.
    f.sockets.failBind = true;
    f.Start();
    EXPECT_TRUE(f.timers.empty());
    f.Advance(60000);
    EXPECT_TRUE(f.verdicts.empty());
    EXPECT_EQ(f.sockets.SentOfType(MSG_SERVER_TEST).size(), 1u);
}

TEST(TestRun, UnusableServerAddressesAreRefusedAtStart)
{
    // Empty, a host name, zero, broadcast, multicast and reserved ranges, short or long forms,
    // surrounding text, out-of-range parts, embedded line breaks and hex parts are all refused.
    const char* const addresses[] = {"",          "talvora.example", "0.0.0.0",   "255.255.255.255", "224.0.0.1",
                                     "239.1.2.3", "240.0.0.1",       "0.1.2.3",   "1.2.3",           "1.2.3.4.5",
                                     " 1.2.3.4",  "1.2.3.4 x",       "256.1.1.1", "1.2.3.4\r\nX",    "0x7f.0.0.1"};
    for (const char* address : addresses) {
        SCOPED_TRACE(std::string("address \"") + address + "\"");
        RunHarness h;
        h.Start(TEST_STATE_RUNNING, address);
        // The header still echoes the address text as given, followed by one error line.
        const std::string expected = std::string("Local Network Information:\r\nLocal IP: 192.0.2.2, Port: 2350\r\n") +
                                     "Server IP: " + address + ", Port: 80\r\n" +
                                     Lines({"[Error: Invalid server IP address]"});
        EXPECT_EQ(h.log.str(), expected);
        EXPECT_EQ(h.run.GetState(), TEST_STATE_FAILED);
        EXPECT_TRUE(h.sockets.sent.empty());
        EXPECT_EQ(h.sockets.OpenSocketCount(), 0);
        // Refused addresses leave no start-up outstanding.
        EXPECT_EQ(h.sockets.startups, h.sockets.cleanups);
        EXPECT_TRUE(h.timers.empty());
    }
    // Edge addresses that stay usable; each is sent to and formatted back as exactly the given
    // text.
    for (const char* address : {"1.0.0.0", "127.0.0.1", "10.255.255.255", "223.255.255.254"}) {
        SCOPED_TRACE(address);
        RunHarness h;
        h.Start(TEST_STATE_RUNNING, address);
        EXPECT_EQ(h.run.GetState(), TEST_STATE_RUNNING);
        ASSERT_EQ(h.sockets.sent.size(), 1u);
        EXPECT_EQ(FormatDottedIpv4(h.sockets.sent[0].to.address), address);
    }
}

TEST(TestRun, HeaderSaysSoWhenNoLocalAddressIsFound)
{
    RunHarness h;
    h.sockets.haveLocalAddress = false;
    h.Start();
    // The header ends with a line break and the next line begins with one, so the first double
    // break marks the end of the header.
    EXPECT_EQ(h.log.Left(h.log.Find("\r\n\r\n")).str(),
              "Local Network Information:\r\nLocal IP: unknown, Port: 2350\r\nServer IP: 192.0.2.10, Port: 80");
}

TEST(TestRun, CloseReleasesTheSocketLayerAndTimers)
{
    RunHarness h;
    h.Start();
    h.ReplyWithTestServer();
    h.run.OnClose();
    EXPECT_EQ(h.sockets.OpenSocketCount(), 0);
    EXPECT_EQ(h.sockets.cleanups, 1);
    EXPECT_TRUE(h.timers.empty());
    // Closing twice, or destroying the run afterwards, releases nothing twice.
    h.run.OnClose();
    EXPECT_EQ(h.sockets.cleanups, 1);
}

TEST(TestRun, SpuriousReadNotificationWithNothingToReadIsHarmless)
{
    RunHarness h;
    h.Start();
    // A read notification with nothing queued makes one read, which finds nothing, and the run
    // goes on with its log unchanged.
    h.Notify(h.run.GetSocket());
    EXPECT_EQ(h.sockets.receives, 1);
    EXPECT_EQ(h.run.GetState(), TEST_STATE_RUNNING);
    EXPECT_EQ(h.log.str(), std::string(kHeader) + Lines({kRequestLine}));
}

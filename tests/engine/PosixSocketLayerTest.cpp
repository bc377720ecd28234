// The POSIX socket layer and the poll loop with real sockets on loopback.

#include "PosixSocketLayer.h"
#include "PosixEventLoop.h"
#include "SocketPlatform.h"
#include "TestMessages.h"

#include <gtest/gtest.h>

#include <poll.h>

namespace {

// Endpoints of the test sockets pair this address with the port the kernel gave them, so every
// datagram here stays on the local host.
constexpr std::uint32_t kLoopback = 0x7F000001;

// Binding to port 0 lets the kernel choose the port, and getsockname is how it is learned. The
// port is turned from network to host order, and the address is always given as loopback.
Ipv4Endpoint LocalEndpoint(SocketHandle socket)
{
    sockaddr_in bound{};
    socklen_t length = sizeof bound;
    ::getsockname(static_cast<int>(socket), reinterpret_cast<sockaddr*>(&bound), &length);
    return Ipv4Endpoint{kLoopback, ntohs(bound.sin_port)};
}

// Waits (bounded) until the socket is readable or has an error pending.
bool WaitReadable(SocketHandle socket, int timeoutMs = 2000)
{
    // poll returns the number of ready descriptors, so only 1 counts as readable; 0 is a timeout
    // and -1 an error. A pending socket error is reported even though only POLLIN is asked for.
    pollfd fd{static_cast<int>(socket), POLLIN, 0};
    return ::poll(&fd, 1, timeoutMs) == 1;
}

// Two UDP sockets from one layer, each bound to a kernel-chosen port. The destructor closes both
// handles, so a test that closes one early must put a fresh handle in its place.
struct BoundPair {
    PosixSocketLayer layer;
    SocketHandle a = kInvalidSocket;
    SocketHandle b = kInvalidSocket;
    BoundPair()
    {
        a = layer.OpenUdp();
        b = layer.OpenUdp();
        layer.Bind(a, 0);
        layer.Bind(b, 0);
    }
    ~BoundPair()
    {
        layer.Close(a);
        layer.Close(b);
    }
};

} // namespace

TEST(PosixSocketLayer, DatagramAndSenderArriveIntact)
{
    BoundPair p;
    ASSERT_NE(p.a, kInvalidSocket);
    const auto probe = BuildPeerProbe();
    ASSERT_EQ(p.layer.SendTo(p.a, probe, LocalEndpoint(p.b)), static_cast<int>(probe.size()));
    ASSERT_TRUE(WaitReadable(p.b));
    std::array<std::uint8_t, kReceiveBufferSize> buffer{};
    Ipv4Endpoint from;
    ASSERT_EQ(p.layer.ReceiveFrom(p.b, buffer, from), static_cast<int>(probe.size()));
    EXPECT_TRUE(std::equal(probe.begin(), probe.end(), buffer.begin()));
    EXPECT_EQ(from, LocalEndpoint(p.a));

    // Nothing left: a would-block, not a failure of the run.
    EXPECT_EQ(p.layer.ReceiveFrom(p.b, buffer, from), kSocketError);
    EXPECT_EQ(p.layer.LastError(), kErrorWouldBlock);
}

TEST(PosixSocketLayer, DatagramsLongerThanTheBufferFailWithMessageSize)
{
    BoundPair p;
    // Each size is larger than the receive buffer, yet the send still reports the full length.
    for (std::size_t size : {1025u, 1500u, 9000u}) {
        SCOPED_TRACE(size);
        const std::vector<std::uint8_t> big(size, 0x5A);
        ASSERT_EQ(p.layer.SendTo(p.a, big, LocalEndpoint(p.b)), static_cast<int>(size));
        ASSERT_TRUE(WaitReadable(p.b));
        std::array<std::uint8_t, kReceiveBufferSize> buffer{};
        Ipv4Endpoint from;
        // The exact-size read after the loop only succeeds if each failed read also took its
        // oversized datagram off the queue.
        EXPECT_EQ(p.layer.ReceiveFrom(p.b, buffer, from), kSocketError);
        EXPECT_EQ(p.layer.LastError(), kErrorMessageTooLong);
        EXPECT_EQ(from, LocalEndpoint(p.a)) << "the sender is still reported, as with Winsock";
    }
    // A datagram that fills the buffer exactly is read in full, so the layer must tell an exact
    // fit from a truncation.
    const std::vector<std::uint8_t> exact(kReceiveBufferSize, 1);
    p.layer.SendTo(p.a, exact, LocalEndpoint(p.b));
    ASSERT_TRUE(WaitReadable(p.b));
    std::array<std::uint8_t, kReceiveBufferSize> buffer{};
    Ipv4Endpoint from;
    EXPECT_EQ(p.layer.ReceiveFrom(p.b, buffer, from), static_cast<int>(kReceiveBufferSize));
}

TEST(PosixSocketLayer, PortUnreachableIsReadAsConnectionReset)
{
    BoundPair p;
    // The endpoint is taken before b is closed, so later sends to it reach a port nobody listens
    // on.
    const Ipv4Endpoint closed = LocalEndpoint(p.b);
    p.layer.Close(p.b);
    p.b = p.layer.OpenUdp(); // keep the destructor's pair valid

    // The answer arrives as an error on the next read.
    ASSERT_EQ(p.layer.SendTo(p.a, BuildServerTest(), closed), 6);
    ASSERT_TRUE(WaitReadable(p.a)) << "the ICMP answer must wake the poll";
    std::array<std::uint8_t, kReceiveBufferSize> buffer{};
    Ipv4Endpoint from;
    // The kernel's port-unreachable answer surfaces on the next read of the sending socket, under
    // the connection-reset number.
    EXPECT_EQ(p.layer.ReceiveFrom(p.a, buffer, from), kSocketError);
    EXPECT_EQ(p.layer.LastError(), kErrorConnectionReset);

    // When a send comes first, that send still goes out and the read still
    // tells of the answer.
    ASSERT_EQ(p.layer.SendTo(p.a, BuildServerTest(), closed), 6);
    ASSERT_TRUE(WaitReadable(p.a));
    EXPECT_EQ(p.layer.SendTo(p.a, BuildServerTest(), closed), 6);
    EXPECT_EQ(p.layer.ReceiveFrom(p.a, buffer, from), kSocketError);
    EXPECT_EQ(p.layer.LastError(), kErrorConnectionReset);
}

TEST(PosixSocketLayer, BindingAPortInUseFails)
{
    BoundPair p;
    const SocketHandle third = p.layer.OpenUdp();
    EXPECT_FALSE(p.layer.Bind(third, LocalEndpoint(p.a).port));
    EXPECT_EQ(p.layer.LastError(), kErrorAddressInUse);
    p.layer.Close(third);
}

TEST(PosixSocketLayer, StartupsAreCountedAndNotificationsListed)
{
    PosixSocketLayer layer;
    EXPECT_TRUE(layer.Startup());
    EXPECT_TRUE(layer.Startup());
    layer.Cleanup();
    // Start-ups are counted, not flagged: two calls and one Cleanup leave one outstanding.
    EXPECT_EQ(layer.StartupCount(), 1);
    const SocketHandle s = layer.OpenUdp();
    // Target 0 is accepted, and the socket then appears in WatchedSockets until StopReadNotify or
    // Close removes it.
    EXPECT_TRUE(layer.StartReadNotify(s, 0));
    EXPECT_EQ(layer.WatchedSockets(), std::vector<SocketHandle>({s}));
    layer.StopReadNotify(s, 0);
    EXPECT_TRUE(layer.WatchedSockets().empty());
    layer.StartReadNotify(s, 0);
    layer.Close(s);
    EXPECT_TRUE(layer.WatchedSockets().empty()) << "closing also ends the notifications";
    layer.Cleanup();
    EXPECT_EQ(layer.StartupCount(), 0);
}

TEST(PosixSocketLayer, ErrnoMapsToWinsockNumbers)
{
    EXPECT_EQ(PosixSocketLayer::TranslateErrno(EAGAIN), 10035);
    EXPECT_EQ(PosixSocketLayer::TranslateErrno(EMSGSIZE), 10040);
    EXPECT_EQ(PosixSocketLayer::TranslateErrno(EADDRINUSE), 10048);
    // ECONNREFUSED, the errno a UDP read gets after a port-unreachable answer, shares its number
    // with connection reset, as the loopback test expects.
    EXPECT_EQ(PosixSocketLayer::TranslateErrno(ECONNREFUSED), 10054);
    EXPECT_EQ(PosixSocketLayer::TranslateErrno(EBADF), 10038);
    EXPECT_EQ(PosixSocketLayer::TranslateErrno(EIO), 10022);
}

namespace {

// A minimal owner for the loop: no screen, just the timers.
class LoopOwner final : public TestRunOwner {
public:
    explicit LoopOwner(PosixEventLoop& loop) : m_loop(loop) {}
    void ShowLog() override {}
    void ScrollLogToEnd() override {}
    void UpdateButtons() override {}
    void EnableRestart() override {}
    void ShowVerdict(int verdict) override { verdicts.push_back(verdict); }
    void StartTimer(unsigned id, unsigned periodMs) override { m_loop.StartTimer(id, periodMs); }
    void StopTimer(unsigned id) override { m_loop.StopTimer(id); }
    NotifyTarget NotifyWindow() override { return 0; }
    std::vector<int> verdicts;

private:
    PosixEventLoop& m_loop;
};

} // namespace

TEST(PosixEventLoop, DrivesARunToItsEndOnRealSockets)
{
    // A test server and server played by one socket of our own on loopback.
    PosixSocketLayer sockets;
    PosixEventLoop loop(sockets);
    LoopOwner owner(loop);
    CString log;
    TestRun run(owner, sockets, log);

    // The peer has its own layer, so its socket is never among those the run's layer watches; the
    // test reads it by hand.
    PosixSocketLayer peerLayer;
    const SocketHandle peer = peerLayer.OpenUdp();
    ASSERT_TRUE(peerLayer.Bind(peer, 0));
    const Ipv4Endpoint peerEndpoint = LocalEndpoint(peer);

    // The peer's port is passed as the server port, so the peer plays the server. Local port 0
    // leaves the run's port to the kernel.
    run.Start(TEST_STATE_RUNNING, "127.0.0.1", peerEndpoint.port, 0);
    ASSERT_EQ(run.GetState(), TEST_STATE_RUNNING);
    EXPECT_TRUE(loop.IsTimerRunning(SERVER_TIMER));

    // Answer the request and the probe by hand, in between loop rounds.
    std::array<std::uint8_t, kReceiveBufferSize> buffer{};
    Ipv4Endpoint client;
    ASSERT_TRUE(WaitReadable(peer));
    ASSERT_EQ(peerLayer.ReceiveFrom(peer, buffer, client), 6);
    // The reply names the peer itself as test server, so the run's probe comes back to the same
    // socket.
    const auto reply = BuildServerReply(ServerReply{true, peerEndpoint});
    peerLayer.SendTo(peer, reply, client);
    // One round: the reply is read and a probe goes out.
    loop.RunUntil(
        run, [&] { return run.HasTestServer(); }, std::chrono::milliseconds(2000));
    EXPECT_TRUE(loop.IsTimerRunning(PEER_TIMER));
    EXPECT_FALSE(loop.IsTimerRunning(SERVER_TIMER));
    ASSERT_TRUE(WaitReadable(peer));
    ASSERT_EQ(peerLayer.ReceiveFrom(peer, buffer, client), static_cast<int>(kPeerProbeSize));
    peerLayer.SendTo(peer, BuildPeerData(), client);

    EXPECT_TRUE(loop.RunUntil(
        run, [&] { return run.GetState() != TEST_STATE_RUNNING; }, std::chrono::milliseconds(2000)));
    EXPECT_EQ(run.GetState(), TEST_STATE_PASSED);
    EXPECT_EQ(owner.verdicts, std::vector<int>({TEST_VERDICT_GO}));
    ASSERT_TRUE(WaitReadable(peer));
    // The six-byte datagram after GO is the acknowledgement.
    EXPECT_EQ(peerLayer.ReceiveFrom(peer, buffer, client), 6);
    EXPECT_EQ(ReadMessageType(std::span<const std::uint8_t>(buffer.data(), 6)), MSG_PEER_ACK);
    EXPECT_FALSE(loop.IsTimerRunning(PEER_TIMER));
    // GO ends the read notifications but keeps the socket; OnClose then brings the start-up count
    // to zero.
    EXPECT_TRUE(sockets.WatchedSockets().empty());
    run.OnClose();
    EXPECT_EQ(sockets.StartupCount(), 0);
    peerLayer.Close(peer);
}

TEST(PosixEventLoop, ReturnsWhenNothingIsLeftToWaitFor)
{
    PosixSocketLayer sockets;
    PosixEventLoop loop(sockets);
    LoopOwner owner(loop);
    CString log;
    TestRun run(owner, sockets, log);
    // A refused address ends the start at once: no timer, no socket.
    run.Start(TEST_STATE_RUNNING, "0.0.0.0", 80, 0);
    // With no timer and no watched socket left there is nothing to wait on, so RunUntil returns
    // false even though its condition never holds.
    EXPECT_FALSE(loop.RunUntil(run, [] { return false; }));
}

#include "TestRun.h"

#include "MessageSending.h"
#include "TestMessages.h"

#include <array>

namespace {

// A server address the run may send to: plain dotted-decimal IPv4 naming a
// unicast host. 0.x, multicast, reserved and broadcast are refused so that a
// mistyped setting never sprays datagrams at a group or the whole segment.
bool IsUsableServerAddress(const CString& text)
{
    const auto address = ParseDottedIpv4(text.str());
    if (!address)
        return false;
    const std::uint32_t first = *address >> 24;
    return first != 0 && first < 224;
}

} // namespace

TestRun::TestRun(TestRunOwner& owner, SocketLayer& sockets, CString& testLog)
    : m_owner(owner), m_sockets(sockets), m_log(testLog)
{
}

TestRun::~TestRun()
{
    CloseSocket();
    ReleaseSocketLayer();
}

void TestRun::Start(int entryState, const CString& serverIp, std::uint16_t serverPort, std::uint16_t localPort)
{
    // Whatever an earlier test left running goes first, so that none of it can
    // reach into this one: its timers, its socket, its socket-layer start-up.
    StopTimers();
    CloseSocket();
    ReleaseSocketLayer();

    Reset();
    if (Open(serverIp, serverPort, localPort)) {
        m_state = entryState;
        m_owner.UpdateButtons();
        if (RequestServerTest()) {
            m_owner.StartTimer(SERVER_TIMER, SERVER_TIMER_PERIOD_MS);
            return;
        }
    }
    m_state = TEST_STATE_FAILED;
    m_owner.UpdateButtons();
}

void TestRun::Reset()
{
    m_serverTicks = 0;
    m_peerTicks = 0;
    m_state = TEST_STATE_IDLE;
    m_serverAddr = Ipv4Endpoint{};
    m_testServerAddr = Ipv4Endpoint{};
    m_hasTestServer = false;
    m_log.Empty();
}

bool TestRun::Open(const CString& serverIp, std::uint16_t serverPort, std::uint16_t localPort)
{
    if (!m_sockets.Startup())
        return false;
    m_layerStarted = true;

    m_log = "Local Network Information:\r\n";
    std::string localAddress;
    if (!m_sockets.LocalAddressText(localAddress))
        localAddress = "unknown";
    CString line;
    line.Format("Local IP: %s, Port: %d\r\n", localAddress.c_str(), static_cast<int>(localPort));
    m_log += line;
    line.Format("Server IP: %s, Port: %d\r\n", serverIp.c_str(), static_cast<int>(serverPort));
    m_log += line;
    m_owner.ShowLog();

    CloseSocket();

    if (!IsUsableServerAddress(serverIp)) {
        AppendLog("[Error: Invalid server IP address]");
        ReleaseSocketLayer();
        return false;
    }

    m_socket = m_sockets.OpenUdp();
    if (m_socket == kInvalidSocket) {
        ReleaseSocketLayer();
        return false;
    }
    if (!m_sockets.Bind(m_socket, localPort)) {
        AppendLog("[Socket Error--Bind() function Error]");
        CloseSocket();
        ReleaseSocketLayer();
        return false;
    }
    m_serverAddr = Ipv4Endpoint{*ParseDottedIpv4(serverIp.str()), serverPort};
    if (!m_sockets.StartReadNotify(m_socket, m_owner.NotifyWindow())) {
        AppendLog("WSAAsyncSelect Error");
        CloseSocket();
        ReleaseSocketLayer();
        return false;
    }
    return true;
}

bool TestRun::RequestServerTest()
{
    AppendLog(">>> Sending test data to Talvora server, waiting for server reply ...");
    if (SendServerTest(m_sockets, m_socket, m_serverAddr))
        return true;
    AppendLog("[Error: Sending test data error]");
    return false;
}

void TestRun::AppendLog(const char* line)
{
    m_log += "\r\n";
    m_log += line;
    m_owner.ShowLog();
    m_owner.ScrollLogToEnd();
}

void TestRun::StopTimers()
{
    m_owner.StopTimer(SERVER_TIMER);
    m_owner.StopTimer(PEER_TIMER);
}

void TestRun::CloseSocket()
{
    if (m_socket == kInvalidSocket)
        return;
    m_sockets.Close(m_socket);
    m_socket = kInvalidSocket;
}

void TestRun::ReleaseSocketLayer()
{
    if (!m_layerStarted)
        return;
    m_sockets.Cleanup();
    m_layerStarted = false;
}

void TestRun::StopNotifications()
{
    if (m_socket != kInvalidSocket)
        m_sockets.StopReadNotify(m_socket, m_owner.NotifyWindow());
}

void TestRun::OnTimer(unsigned id)
{
    if (id == SERVER_TIMER)
        OnServerTimer();
    else if (id == PEER_TIMER)
        OnPeerTimer();
}

void TestRun::OnServerTimer()
{
    ++m_serverTicks;
    if (m_serverTicks <= 2) {
        RequestServerTest(); // a failed resend is logged and the run goes on
        return;
    }
    GiveUp(SERVER_TIMER, "[Contact Talvora server failed !]\r\n");
}

void TestRun::OnPeerTimer()
{
    ++m_peerTicks;
    if (m_peerTicks <= 5) {
        SendPeerProbe(m_sockets, m_socket, m_testServerAddr); // a lost probe is covered by the next tick
        return;
    }
    GiveUp(PEER_TIMER, "\r\n[Peer to Peer test failed !]");
}

void TestRun::GiveUp(unsigned timerId, const char* line)
{
    m_owner.StopTimer(timerId);
    AppendLog(line);
    CloseSocket();
    m_state = TEST_STATE_FAILED;
    m_owner.UpdateButtons();
    m_owner.ShowVerdict(TEST_VERDICT_NO_GO);
}

void TestRun::OnSocketNotify(SocketHandle socket, std::uint32_t eventWord)
{
    if ((eventWord & 0xFFFFu) != FD_READ)
        return;
    // A notification queued for a socket this run has since closed (an earlier
    // test's, or this one's after its ending) must not touch the current run.
    if (socket == kInvalidSocket || socket != m_socket)
        return;

    std::array<std::uint8_t, kReceiveBufferSize> buffer{};
    Ipv4Endpoint sender;
    const int received = m_sockets.ReceiveFrom(socket, buffer, sender);
    const int error = received == kSocketError ? m_sockets.LastError() : 0;
    // Winsock may post FD_READ when the datagram has already been taken; there
    // is simply nothing to read then.
    if (received == kSocketError && error == kErrorWouldBlock)
        return;
    if (m_state == TEST_STATE_ABORTED)
        return;
    if (received == kSocketError) {
        OnReadFailed(error);
        return;
    }
    const std::size_t count = received < 0 ? 0 : static_cast<std::size_t>(received);
    OnDatagram(std::span<const std::uint8_t>(buffer.data(), std::min(count, buffer.size())), sender);
    m_owner.EnableRestart();
}

void TestRun::OnReadFailed(int error)
{
    AppendLog("[Test failed, try later!]");
    if (error == kErrorConnectionReset)
        AppendLog("--------Talvora UDP port unreachable.");
    else
        AppendLog("[Socket Error--Receive data Error]");
    CloseSocket();
    m_state = TEST_STATE_FAILED;
    m_owner.UpdateButtons();
    StopTimers();
}

void TestRun::OnDatagram(std::span<const std::uint8_t> datagram, const Ipv4Endpoint& sender)
{
    // Short datagrams and datagrams from anyone but the expected party are
    // treated like an unknown type.
    const auto type = ReadMessageType(datagram);
    if (!type)
        return;
    if (*type == MSG_PEER_DATA) {
        if (m_hasTestServer && sender.address == m_testServerAddr.address)
            OnPeerData(sender);
    } else if (*type == MSG_SERVER_REPLY) {
        // After GO a late reply would restart the probes and turn the pass
        // into a failure; it is ignored like any other stray datagram.
        if (sender == m_serverAddr && m_state != TEST_STATE_PASSED)
            OnServerReply(datagram);
    }
}

void TestRun::OnPeerData(const Ipv4Endpoint& sender)
{
    if (m_state == TEST_STATE_PASSED)
        return;
    if (!SendPeerAck(m_sockets, m_socket, sender))
        return; // the run waits for further data or for PEER_TIMER
    StopNotifications();
    StopTimers();
    m_state = TEST_STATE_PASSED;
    m_owner.UpdateButtons();
    AppendLog("<<< Receive Peer-to-Peer test data OK !");
    m_owner.ShowVerdict(TEST_VERDICT_GO);
}

void TestRun::OnServerReply(std::span<const std::uint8_t> datagram)
{
    const auto reply = ReadServerReply(datagram);
    if (!reply)
        return;
    m_owner.StopTimer(SERVER_TIMER);
    if (reply->available) {
        AppendLog("<<< Talvora server replied OK, waiting for Peer-to-Peer test ...");
        m_testServerAddr = reply->testServer;
        m_hasTestServer = true;
        SendPeerProbe(m_sockets, m_socket, m_testServerAddr);
        m_owner.StartTimer(PEER_TIMER, PEER_TIMER_PERIOD_MS);
        return;
    }
    // Probes of an earlier reply in this run must not outlive the MAYBE ending.
    m_owner.StopTimer(PEER_TIMER);
    m_state = TEST_STATE_ABORTED;
    m_owner.UpdateButtons();
    StopNotifications();
    CloseSocket();
    AppendLog("<<< Talvora server replied OK, but test server is not available, the test procedure is aborted.");
    m_owner.ShowVerdict(TEST_VERDICT_MAYBE);
}

void TestRun::OnClose()
{
    // POSIX has no WSACleanup that releases open sockets, so the socket is
    // closed explicitly before the layer's clean-up.
    CloseSocket();
    ReleaseSocketLayer();
    StopTimers();
}

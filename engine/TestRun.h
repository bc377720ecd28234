#pragma once

// The connectivity test: sends the test request to the server, resends it,
// probes the test server the reply names, acknowledges its data and decides
// GO / MAYBE / NO GO, writing every step to the TestLog. Driven entirely from
// outside through four entry operations; time comes only from the owner's
// timers, so tests drive it on a virtual clock.

#include "CString.h"
#include "Ipv4Endpoint.h"
#include "SocketLayer.h"
#include "TestRunOwner.h"

#include <cstdint>

inline constexpr unsigned SERVER_TIMER = 0;
inline constexpr unsigned SERVER_TIMER_PERIOD_MS = 5000;
inline constexpr unsigned PEER_TIMER = 2;
inline constexpr unsigned PEER_TIMER_PERIOD_MS = 3000;

// WM_USER + 2: the window message that carries socket readiness.
inline constexpr unsigned WM_SOCKET_NOTIFY = 0x0400 + 2;

// The read event in the low word of a notification. winsock2.h defines
// FD_READ as a macro with the same value; when it came first, that one stands.
#ifndef FD_READ
inline constexpr unsigned FD_READ = 1;
#endif

// TestState values.
enum : int {
    TEST_STATE_IDLE = 0,
    TEST_STATE_RUNNING = 1,       // started with the Test button
    TEST_STATE_RUNNING_AGAIN = 2, // started after the server selection
    TEST_STATE_FAILED = 3,
    TEST_STATE_PASSED = 4,
    TEST_STATE_ABORTED = 5,
};

// TestVerdict codes handed to ShowVerdict.
enum : int {
    TEST_VERDICT_GO = 0,
    TEST_VERDICT_MAYBE = 2,
    TEST_VERDICT_NO_GO = 3,
};

class TestRun {
public:
    // The run writes into testLog, which the owner holds and shows.
    TestRun(TestRunOwner& owner, SocketLayer& sockets, CString& testLog);
    ~TestRun();
    TestRun(const TestRun&) = delete;
    TestRun& operator=(const TestRun&) = delete;

    // Starts a test in entryState (1 or 2) against serverIp:serverPort from
    // localPort. Stops whatever an earlier test left running first.
    void Start(int entryState, const CString& serverIp, std::uint16_t serverPort, std::uint16_t localPort);
    void OnTimer(unsigned id);
    // socket: the notification's socket; eventWord: low 16 bits the event.
    void OnSocketNotify(SocketHandle socket, std::uint32_t eventWord);
    // The owner window is closing: release the socket layer and the timers.
    void OnClose();

    int GetState() const { return m_state; }
    SocketHandle GetSocket() const { return m_socket; }
    const Ipv4Endpoint& GetServerAddress() const { return m_serverAddr; }
    // The test server of the last reply that named one; valid when HasTestServer().
    const Ipv4Endpoint& GetTestServerAddress() const { return m_testServerAddr; }
    bool HasTestServer() const { return m_hasTestServer; }
    int GetServerTicks() const { return m_serverTicks; }
    int GetPeerTicks() const { return m_peerTicks; }

private:
    void Reset();
    bool Open(const CString& serverIp, std::uint16_t serverPort, std::uint16_t localPort);
    bool RequestServerTest();
    void AppendLog(const char* line);
    void StopTimers();
    void CloseSocket();
    void ReleaseSocketLayer();
    void StopNotifications();
    void OnServerTimer();
    void OnPeerTimer();
    // The party behind timerId stayed silent: NO GO.
    void GiveUp(unsigned timerId, const char* line);
    void OnReadFailed(int error);
    void OnDatagram(std::span<const std::uint8_t> datagram, const Ipv4Endpoint& sender);
    void OnServerReply(std::span<const std::uint8_t> datagram);
    void OnPeerData(const Ipv4Endpoint& sender);

    TestRunOwner& m_owner;
    SocketLayer& m_sockets;
    CString& m_log;

    int m_state = TEST_STATE_IDLE;
    SocketHandle m_socket = kInvalidSocket;
    Ipv4Endpoint m_serverAddr;
    Ipv4Endpoint m_testServerAddr;
    bool m_hasTestServer = false;
    int m_serverTicks = 0;
    int m_peerTicks = 0;
    // Whether the socket layer is started (one Cleanup owed).
    bool m_layerStarted = false;
};

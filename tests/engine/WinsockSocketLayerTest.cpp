// The Winsock layer with real sockets on loopback, readiness arriving as
// WM_SOCKET_NOTIFY at a hidden window (run under Wine in the Windows build).

#include "WinsockSocketLayer.h"
#include "SocketPlatform.h"
#include "TestMessages.h"
#include "TestRun.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

// Every endpoint built here carries this address plus a port read back from the socket, so sends
// stay on loopback and a received sender can be compared with LocalEndpoint of the socket that
// sent.
constexpr std::uint32_t kLoopback = 0x7F000001;

// One WM_SOCKET_NOTIFY as the window procedure saw it: the socket from wParam and the event word
// from lParam, kept in arrival order.
struct Notification {
    SocketHandle socket;
    std::uint32_t event;
};

// A hidden message-only window that records or forwards what it receives.
class HiddenWindow {
public:
    HiddenWindow()
    {
        WNDCLASSA windowClass{};
        windowClass.lpfnWndProc = &HiddenWindow::Procedure;
        windowClass.hInstance = GetModuleHandleA(nullptr);
        windowClass.lpszClassName = "TalvoraSeamTestWindow";
        RegisterClassA(&windowClass);
        // HWND_MESSAGE as the parent makes a message-only window, which is never shown but still
        // receives posted socket and timer messages.
        m_window = CreateWindowExA(0, "TalvoraSeamTestWindow", "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                   GetModuleHandleA(nullptr), nullptr);
        // The object pointer is stored only after CreateWindowExA returns, so messages sent during
        // creation find none and fall through to DefWindowProcA; that is why Procedure checks for
        // null.
        SetWindowLongPtrA(m_window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    }
    ~HiddenWindow()
    {
        DestroyWindow(m_window);
        // The class is unregistered on each destruction, so the next test's window can register
        // the same class name again.
        UnregisterClassA("TalvoraSeamTestWindow", GetModuleHandleA(nullptr));
    }
    HWND Get() const { return m_window; }
    // The same handle, in the form that the socket layer and TestRun take as a notification
    // target.
    NotifyTarget Target() const { return reinterpret_cast<NotifyTarget>(m_window); }

    // Pumps messages until done() or the time limit; true when done() held.
    bool PumpUntil(const std::function<bool()>& done, DWORD limitMs = 3000)
    {
        // GetTickCount is unsigned, so the subtraction below still gives the elapsed time when the
        // counter wraps.
        const DWORD start = GetTickCount();
        while (!done()) {
            if (GetTickCount() - start > limitMs)
                return false;
            MSG message;
            // Each round drains the whole queue before done() is checked again, so socket
            // notifications and timers reach Procedure on this thread.
            while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
                TranslateMessage(&message);
                DispatchMessageA(&message);
            }
            // With no handles this waits only on the queue: up to 10 ms, or less if input arrives.
            // When nothing happens, the default 3000 ms limit is about 300 rounds.
            MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
        }
        return true;
    }

    // Filled by Procedure; a test clears it to count afresh.
    std::vector<Notification> notifications;
    // Called after the notification has been recorded, so the handler already finds it in
    // notifications.
    std::function<void(SocketHandle, std::uint32_t)> onNotify;
    std::function<void(unsigned)> onTimer;

private:
    static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
    {
        auto* self = reinterpret_cast<HiddenWindow*>(GetWindowLongPtrA(window, GWLP_USERDATA));
        if (self != nullptr && message == WM_SOCKET_NOTIFY) {
            self->notifications.push_back({static_cast<SocketHandle>(wParam), static_cast<std::uint32_t>(lParam)});
            if (self->onNotify)
                self->onNotify(static_cast<SocketHandle>(wParam), static_cast<std::uint32_t>(lParam));
            return 0;
        }
        // Timers reach onTimer only when it is set; otherwise WM_TIMER goes on to DefWindowProcA.
        if (self != nullptr && message == WM_TIMER && self->onTimer) {
            self->onTimer(static_cast<unsigned>(wParam));
            return 0;
        }
        return DefWindowProcA(window, message, wParam, lParam);
    }
    HWND m_window = nullptr;
};

// Only the port comes from getsockname; the address is always kLoopback, so the result works both
// as a send target and for comparison with a received sender.
Ipv4Endpoint LocalEndpoint(SocketHandle socket)
{
    sockaddr_in bound{};
    int length = sizeof bound;
    getsockname(static_cast<SOCKET>(socket), reinterpret_cast<sockaddr*>(&bound), &length);
    return Ipv4Endpoint{kLoopback, ntohs(bound.sin_port)};
}

class WinsockSocketLayerTest : public ::testing::Test {
protected:
    // Both sockets bind to port 0 so the system picks free ports; tests learn them through
    // LocalEndpoint.
    void SetUp() override
    {
        ASSERT_TRUE(layer.Startup());
        a = layer.OpenUdp();
        b = layer.OpenUdp();
        ASSERT_NE(a, kInvalidSocket);
        ASSERT_TRUE(layer.Bind(a, 0));
        ASSERT_TRUE(layer.Bind(b, 0));
    }
    void TearDown() override
    {
        layer.Close(a);
        layer.Close(b);
        layer.Cleanup();
    }
    // Members are destroyed in reverse order, so the window is destroyed before the layer.
    WinsockSocketLayer layer;
    HiddenWindow window;
    SocketHandle a = kInvalidSocket;
    SocketHandle b = kInvalidSocket;
};

} // namespace

TEST_F(WinsockSocketLayerTest, ReadinessArrivesAsWindowMessageAndTheDatagramIsRead)
{
    ASSERT_TRUE(layer.StartReadNotify(b, window.Target()));
    const auto probe = BuildPeerProbe();
    ASSERT_EQ(layer.SendTo(a, probe, LocalEndpoint(b)), static_cast<int>(probe.size()));
    ASSERT_TRUE(window.PumpUntil([&] { return !window.notifications.empty(); }));
    EXPECT_EQ(window.notifications[0].socket, b);
    // The mask keeps the low 16 bits, which carry the event, and drops the high word, where an
    // error code can sit.
    EXPECT_EQ(window.notifications[0].event & 0xFFFFu, FD_READ);

    std::array<std::uint8_t, kReceiveBufferSize> buffer{};
    Ipv4Endpoint from;
    ASSERT_EQ(layer.ReceiveFrom(b, buffer, from), static_cast<int>(probe.size()));
    EXPECT_TRUE(std::equal(probe.begin(), probe.end(), buffer.begin()));
    // The sender reads as loopback with a's port, the same form that LocalEndpoint builds.
    EXPECT_EQ(from, LocalEndpoint(a));

    // Stopped notifications: the next datagram posts nothing.
    layer.StopReadNotify(b, window.Target());
    window.notifications.clear();
    layer.SendTo(a, probe, LocalEndpoint(b));
    // A done() that never holds turns PumpUntil into a 300 ms wait that still dispatches messages,
    // so a notification would be recorded if one were posted.
    window.PumpUntil([] { return false; }, 300);
    EXPECT_TRUE(window.notifications.empty());
}

TEST_F(WinsockSocketLayerTest, OversizedDatagramFailsWithMessageSize)
{
    ASSERT_TRUE(layer.StartReadNotify(b, window.Target()));
    // The test depends on 1500 bytes exceeding kReceiveBufferSize, so reading this datagram
    // truncates it.
    const std::vector<std::uint8_t> big(1500, 0x5A);
    ASSERT_EQ(layer.SendTo(a, big, LocalEndpoint(b)), 1500);
    ASSERT_TRUE(window.PumpUntil([&] { return !window.notifications.empty(); }));
    std::array<std::uint8_t, kReceiveBufferSize> buffer{};
    Ipv4Endpoint from;
    // Winsock reports a truncated UDP read as an error rather than as a short count, and the layer
    // passes this on as kSocketError with kErrorMessageTooLong.
    EXPECT_EQ(layer.ReceiveFrom(b, buffer, from), kSocketError);
    EXPECT_EQ(layer.LastError(), kErrorMessageTooLong);
}

TEST_F(WinsockSocketLayerTest, BindingAPortInUseFails)
{
    const SocketHandle third = layer.OpenUdp();
    // Socket a has held this port since SetUp, so binding a second socket to it fails.
    EXPECT_FALSE(layer.Bind(third, LocalEndpoint(a).port));
    EXPECT_EQ(layer.LastError(), kErrorAddressInUse);
    layer.Close(third);
}

namespace {

// The owner side for a whole run: timers on the hidden window.
class WindowOwner final : public TestRunOwner {
public:
    // Each timer that TestRun starts is set on the hidden window, so its WM_TIMER comes back
    // through onTimer with the same id; the display calls do nothing and verdicts are only
    // recorded.
    explicit WindowOwner(HWND window) : m_window(window) {}
    void ShowLog() override {}
    void ScrollLogToEnd() override {}
    void UpdateButtons() override {}
    void EnableRestart() override {}
    void ShowVerdict(int verdict) override { verdicts.push_back(verdict); }
    void StartTimer(unsigned id, unsigned periodMs) override { SetTimer(m_window, id, periodMs, nullptr); }
    void StopTimer(unsigned id) override { KillTimer(m_window, id); }
    NotifyTarget NotifyWindow() override { return reinterpret_cast<NotifyTarget>(m_window); }
    std::vector<int> verdicts;

private:
    HWND m_window;
};

} // namespace

TEST_F(WinsockSocketLayerTest, AWholeRunPassesOverWinsockMessages)
{
    // Socket a plays the server and the test server; the run has its own layer.
    WinsockSocketLayer runLayer;
    WindowOwner owner(window.Get());
    CString log;
    // TestRun writes its progress into log, and the asserts print it when they fail.
    TestRun run(owner, runLayer, log);
    ASSERT_TRUE(layer.StartReadNotify(a, window.Target()));
    const Ipv4Endpoint peer = LocalEndpoint(a);
    // Socket a answers like a server: its notifications are served here, and those of every other
    // socket go to the run.
    window.onNotify = [&](SocketHandle socket, std::uint32_t event) {
        if (socket != a) {
            run.OnSocketNotify(socket, event);
            return;
        }
        std::array<std::uint8_t, kReceiveBufferSize> buffer{};
        Ipv4Endpoint from;
        const int n = layer.ReceiveFrom(a, buffer, from);
        // Datagrams shorter than six bytes are dropped before ReadMessageType looks at them.
        if (n < 6)
            return;
        const auto type = ReadMessageType(std::span<const std::uint8_t>(buffer.data(), static_cast<std::size_t>(n)));
        // A server-test request gets an OK reply that names a's own endpoint as the peer, so the
        // run's peer probe also comes to a, which answers it with peer data.
        if (type == MSG_SERVER_TEST)
            layer.SendTo(a, BuildServerReply(ServerReply{true, peer}), from);
        else if (type == MSG_PEER_PROBE)
            layer.SendTo(a, BuildPeerData(), from);
    };
    window.onTimer = [&](unsigned id) { run.OnTimer(id); };

    run.Start(TEST_STATE_RUNNING, "127.0.0.1", peer.port, 0);
    // Start must reach TEST_STATE_RUNNING at once; after that the run advances only as PumpUntil
    // dispatches socket and timer messages.
    ASSERT_EQ(run.GetState(), TEST_STATE_RUNNING) << log.c_str();
    ASSERT_TRUE(window.PumpUntil([&] { return run.GetState() != TEST_STATE_RUNNING; })) << log.c_str();
    EXPECT_EQ(run.GetState(), TEST_STATE_PASSED) << log.c_str();
    EXPECT_EQ(owner.verdicts, std::vector<int>({TEST_VERDICT_GO}));
    const std::string text = log.str();
    // The log must end with the three exchanges in this order: the request, the server's OK, then
    // the peer data.
    const std::string tail = "\r\n\r\n>>> Sending test data to Talvora server, waiting for server reply ..."
                             "\r\n<<< Talvora server replied OK, waiting for Peer-to-Peer test ..."
                             "\r\n<<< Receive Peer-to-Peer test data OK !";
    ASSERT_GE(text.size(), tail.size());
    EXPECT_EQ(text.substr(text.size() - tail.size()), tail);
    // rfind from position 0 can match only at the start, so this checks that the log begins with
    // the local network block.
    EXPECT_EQ(text.rfind("Local Network Information:\r\nLocal IP: ", 0), 0u);
    run.OnClose();
}

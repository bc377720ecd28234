/*
 * Runs one connectivity test on Windows through a hidden message-only window. The owner sets the
 * run's timers on that window and offers it to the socket layer as its notify target. The window
 * procedure hands WM_TIMER and WM_SOCKET_NOTIFY messages to the run and posts a quit message once
 * the run has ended, which ends the message loop. The window finds the run and owner through a
 * Target pointer kept in GWLP_USERDATA, set after both exist and cleared before they go away.
 */
#include "TestRunner.h"

#include "ConsoleOwner.h"
#include "SocketPlatform.h"
#include "WinsockSocketLayer.h"

namespace {

const char* const kWindowClass = "TalvoraConnTestNotify";

// A hidden message-only window: the target of SetTimer and WSAAsyncSelect,
// as the main window is in the dialog program.
class NotifyWindowHandle {
public:
    NotifyWindowHandle()
    {
        WNDCLASSA windowClass{};
        windowClass.lpfnWndProc = &NotifyWindowHandle::Procedure;
        windowClass.hInstance = GetModuleHandleA(nullptr);
        windowClass.lpszClassName = kWindowClass;
        RegisterClassA(&windowClass);
        // The HWND_MESSAGE parent makes the window message-only: it is never shown and gets no
        // broadcast messages.
        m_window = CreateWindowExA(0, kWindowClass, "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, GetModuleHandleA(nullptr),
                                   nullptr);
    }
    ~NotifyWindowHandle()
    {
        if (m_window)
            DestroyWindow(m_window);
        // Unregistering lets a later run in the same process register the class again.
        UnregisterClassA(kWindowClass, GetModuleHandleA(nullptr));
    }
    NotifyWindowHandle(const NotifyWindowHandle&) = delete;
    NotifyWindowHandle& operator=(const NotifyWindowHandle&) = delete;

    HWND Get() const { return m_window; }

    // Where the window's messages go once the run exists.
    struct Target {
        TestRun* run;
        ConsoleOwner* owner;
    };
    void SetTarget(Target* target) { SetWindowLongPtrA(m_window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(target)); }

private:
    static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
    {
        // Until SetTarget is called the stored pointer is null, so messages fall through to
        // DefWindowProcA.
        auto* target = reinterpret_cast<Target*>(GetWindowLongPtrA(window, GWLP_USERDATA));
        if (target != nullptr && (message == WM_TIMER || message == WM_SOCKET_NOTIFY)) {
            if (message == WM_TIMER)
                target->run->OnTimer(static_cast<unsigned>(wParam));
            else
                target->run->OnSocketNotify(static_cast<SocketHandle>(wParam), static_cast<std::uint32_t>(lParam));
            // Checked after every timer or socket event, so the loop ends on the event that
            // finished the run.
            if (target->owner->RunEnded())
                PostQuitMessage(0);
            return 0;
        }
        return DefWindowProcA(window, message, wParam, lParam);
    }

    HWND m_window = nullptr;
};

class WindowsConsoleOwner final : public ConsoleOwner {
public:
    WindowsConsoleOwner(std::FILE* out, const RunnerOptions& options, HWND window)
        : ConsoleOwner(out, options), m_window(window)
    {
    }

    void StartTimer(unsigned id, unsigned periodMs) override { SetTimer(m_window, id, periodMs, nullptr); }
    void StopTimer(unsigned id) override { KillTimer(m_window, id); }
    NotifyTarget NotifyWindow() override { return reinterpret_cast<NotifyTarget>(m_window); }

private:
    HWND m_window;
};

} // namespace

int RunConnectivityTest(const RunnerOptions& options, std::FILE* out)
{
    NotifyWindowHandle window;
    if (window.Get() == nullptr) {
        std::fprintf(stderr, "conntest: cannot create the notification window\n");
        return kExitNoVerdict;
    }
    WinsockSocketLayer sockets;
    WindowsConsoleOwner owner(out, options, window.Get());
    TestRun run(owner, sockets, owner.Log());
    owner.Attach(run);
    NotifyWindowHandle::Target target{&run, &owner};
    window.SetTarget(&target);

    owner.MarkStart();
    run.Start(TEST_STATE_RUNNING, CString(options.serverIp), options.serverPort, options.localPort);
    // If the run already ended inside Start, no event would ever post a quit message and
    // GetMessageA would wait forever.
    if (!owner.RunEnded()) {
        MSG message;
        // GetMessageA returns 0 on the posted quit and -1 on error; either one ends the loop.
        while (GetMessageA(&message, nullptr, 0, 0) > 0) {
            TranslateMessage(&message);
            DispatchMessageA(&message);
        }
    }
    const int status = owner.Finish();
    run.OnClose();
    // Cleared before target leaves scope; the window itself is destroyed afterwards, so late
    // messages find a null pointer.
    window.SetTarget(nullptr);
    return status;
}

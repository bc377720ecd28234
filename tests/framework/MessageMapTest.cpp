// Message maps: lookup order (derived before base, first entry first), the
// keys of command and notification entries, unpacked parameters, and what
// falls through to the window's own procedure.

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "Framework.h"
#include "LayerTestApp.h"

namespace {

// Private numbers above WM_APP, so no system or control message shares them; each drives one
// lookup case.
constexpr UINT kMsgOverridden = WM_APP + 1;
constexpr UINT kMsgBaseOnly = WM_APP + 2;
constexpr UINT kMsgThrows = WM_APP + 3;

class BaseWnd : public CWnd {
public:
    std::vector<std::string> log;
    LRESULT OnOverriddenInBase(WPARAM, LPARAM)
    {
        log.push_back("base-overridden");
        return 1;
    }
    LRESULT OnBaseOnly(WPARAM wParam, LPARAM lParam)
    {
        // Logs the raw parameters so a test can check ON_MESSAGE passes wParam and lParam through
        // unchanged.
        log.push_back("base-only " + std::to_string(wParam) + " " + std::to_string(lParam));
        return 2;
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(BaseWnd, CWnd)
ON_MESSAGE(kMsgOverridden, &BaseWnd::OnOverriddenInBase)
ON_MESSAGE(kMsgBaseOnly, &BaseWnd::OnBaseOnly)
END_MESSAGE_MAP()

class DerivedWnd : public BaseWnd {
public:
    // Counts PostNcDestroy calls; destroying the window must call it exactly once.
    int ncDestroyed = 0;
    LRESULT OnFirst(WPARAM, LPARAM)
    {
        log.push_back("derived-first");
        return 11;
    }
    // Registered after OnFirst for the same message, so it runs only if lookup failed to stop at
    // the first match.
    LRESULT OnSecond(WPARAM, LPARAM)
    {
        log.push_back("derived-second");
        return 12;
    }
    void OnClicked77() { log.push_back("clicked 77"); }
    void OnChanged77() { log.push_back("changed 77"); }
    // The 5 written to the result slot must come back as SendMessage's return for the WM_NOTIFY.
    void OnSelChange78(NMHDR* header, LRESULT* result)
    {
        log.push_back("selchange " + std::to_string(header->idFrom));
        *result = 5;
    }
    HBRUSH OnCtlColor(CDC* dc, CWnd* wnd, UINT ctlColor)
    {
        // Encodes the control kind and whether the unpacked window and context match what was
        // sent, so one string checks all three parameters.
        log.push_back("ctlcolor " + std::to_string(ctlColor) + (wnd && wnd->m_hWnd == m_hWnd ? " self" : " other") +
                      (dc && dc->GetSafeHdc() ? " dc" : " nodc"));
        return static_cast<HBRUSH>(::GetStockObject(BLACK_BRUSH));
    }
    void OnTimer(UINT_PTR id) { log.push_back("timer " + std::to_string(id)); }
    void PostNcDestroy() override { ++ncDestroyed; }
    LRESULT OnThrow(WPARAM, LPARAM)
    {
        log.push_back("throwing");
        // The exception must be caught before it leaves the window procedure.
        throw std::runtime_error("handler failed");
    }
    DECLARE_MESSAGE_MAP()
};

// Two entries for kMsgOverridden test first-match order; id 77 carries both a BN_CLICKED and an
// EN_CHANGE entry, so command entries must key on the notification code as well as the id.
BEGIN_MESSAGE_MAP(DerivedWnd, BaseWnd)
ON_MESSAGE(kMsgOverridden, &DerivedWnd::OnFirst)
ON_MESSAGE(kMsgOverridden, &DerivedWnd::OnSecond)
ON_BN_CLICKED(77, &DerivedWnd::OnClicked77)
ON_CONTROL(EN_CHANGE, 77, &DerivedWnd::OnChanged77)
ON_NOTIFY(TCN_SELCHANGE, 78, &DerivedWnd::OnSelChange78)
ON_WM_CTLCOLOR()
ON_WM_TIMER()
ON_MESSAGE(kMsgThrows, &DerivedWnd::OnThrow)
END_MESSAGE_MAP()

class MessageMapTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A STATIC popup gives a real window whose own procedure handles unmapped messages;
        // SubclassWindow binds it to wnd.
        HWND window = ::CreateWindowExA(0, "STATIC", "initial", WS_POPUP, 0, 0, 50, 20, nullptr, nullptr,
                                        ::GetModuleHandleA(nullptr), nullptr);
        ASSERT_NE(window, nullptr);
        ASSERT_TRUE(wnd.SubclassWindow(window));
    }
    void TearDown() override
    {
        // A test may already have destroyed the window, leaving m_hWnd null.
        if (wnd.m_hWnd) {
            wnd.DestroyWindow();
        }
    }
    DerivedWnd wnd;
};

TEST_F(MessageMapTest, DerivedEntriesComeFirstAndTheFirstMatchingEntryWins)
{
    // 11 is OnFirst's return: the derived entry beats the base one, and the earlier of the two
    // derived entries wins.
    EXPECT_EQ(wnd.SendMessage(kMsgOverridden), 11);
    EXPECT_EQ(wnd.log, (std::vector<std::string>{"derived-first"}));
}

TEST_F(MessageMapTest, BaseMapIsSearchedWhenTheDerivedOneHasNoEntry)
{
    EXPECT_EQ(wnd.SendMessage(kMsgBaseOnly, 3, 4), 2);
    EXPECT_EQ(wnd.log, (std::vector<std::string>{"base-only 3 4"}));
}

TEST_F(MessageMapTest, CommandAndNotifyEntriesMatchOnCodeAndId)
{
    struct Case {
        const char* name;
        UINT message;
        WPARAM wParam;
        NMHDR header;
        std::vector<std::string> expectedLog;
        LRESULT expectedResult;
    };
    // TCN_SELCHANGE from 78 matches code and id and returns the handler's 5; the same code from
    // 79, or TCN_SELCHANGING from 78, matches nothing, so the log stays empty and the result is 0.
    const Case cases[] = {
        {"BN_CLICKED from 77", WM_COMMAND, MAKEWPARAM(77, BN_CLICKED), {}, {"clicked 77"}, 0},
        {"EN_CHANGE from 77", WM_COMMAND, MAKEWPARAM(77, EN_CHANGE), {}, {"changed 77"}, 0},
        {"BN_CLICKED from 76 (no entry)", WM_COMMAND, MAKEWPARAM(76, BN_CLICKED), {}, {}, 0},
        {"TCN_SELCHANGE from 78", WM_NOTIFY, 78, {nullptr, 78, static_cast<UINT>(TCN_SELCHANGE)}, {"selchange 78"}, 5},
        {"TCN_SELCHANGE from 79 (no entry)", WM_NOTIFY, 79, {nullptr, 79, static_cast<UINT>(TCN_SELCHANGE)}, {}, 0},
        {"TCN_SELCHANGING from 78 (no entry)", WM_NOTIFY, 78, {nullptr, 78, static_cast<UINT>(TCN_SELCHANGING)}, {}, 0},
    };
    for (const Case& c : cases) {
        wnd.log.clear();
        NMHDR header = c.header;
        // The header names the window itself as sender, the handle a control's notification would
        // carry.
        header.hwndFrom = wnd.m_hWnd;
        // Only WM_NOTIFY carries a pointer to the header in lParam; the commands are sent with 0
        // there.
        const LPARAM lParam = c.message == WM_NOTIFY ? reinterpret_cast<LPARAM>(&header) : 0;
        const LRESULT result = wnd.SendMessage(c.message, c.wParam, lParam);
        EXPECT_EQ(wnd.log, c.expectedLog) << c.name;
        EXPECT_EQ(result, c.expectedResult) << c.name;
    }
}

TEST_F(MessageMapTest, CtlColorEntryCoversEveryControlKindAndUnpacksItsParameters)
{
    HDC dc = ::GetDC(wnd.m_hWnd);
    // WM_CTLCOLORMSGBOX through WM_CTLCOLORSTATIC are consecutive, so the loop visits every
    // control kind and the expected ctlColor is the offset from the first, for example 0 for the
    // message box.
    for (UINT message = WM_CTLCOLORMSGBOX; message <= WM_CTLCOLORSTATIC; ++message) {
        wnd.log.clear();
        const LRESULT brush =
            wnd.SendMessage(message, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(wnd.m_hWnd));
        EXPECT_EQ(reinterpret_cast<HBRUSH>(brush), ::GetStockObject(BLACK_BRUSH)) << "message " << message;
        EXPECT_EQ(wnd.log,
                  (std::vector<std::string>{"ctlcolor " + std::to_string(message - WM_CTLCOLORMSGBOX) + " self dc"}))
            << "message " << message;
    }
    // The handler's temporary CDC only borrowed the context: it is still usable.
    EXPECT_NE(::GetDeviceCaps(dc, BITSPIXEL), 0);
    ::ReleaseDC(wnd.m_hWnd, dc);
}

TEST_F(MessageMapTest, AnExceptionStopsAtTheWindowProcedure)
{
    // The window procedure answers 0 for a throwing handler; the next message shows dispatch still
    // works afterwards.
    EXPECT_EQ(wnd.SendMessage(kMsgThrows), 0);
    EXPECT_EQ(wnd.log, (std::vector<std::string>{"throwing"}));
    EXPECT_EQ(wnd.SendMessage(kMsgBaseOnly, 1, 2), 2) << "the window goes on working";
}

TEST_F(MessageMapTest, UnmappedMessagesReachTheWindowsOwnProcedure)
{
    // No map entry covers setting or reading the text, so it round-trips only if the static's own
    // procedure handled both.
    wnd.SetWindowText("changed through the static's procedure");
    CString text;
    wnd.GetWindowText(text);
    EXPECT_STREQ(text, "changed through the static's procedure");
    EXPECT_TRUE(wnd.log.empty());
}

TEST_F(MessageMapTest, WindowTimerReachesTheMappedHandler)
{
    // A 1 ms timer; PumpUntil dispatches its WM_TIMER to OnTimer. Only the first log entry is
    // checked because more ticks may arrive before KillTimer.
    ASSERT_NE(wnd.SetTimer(9, 1), 0u);
    EXPECT_TRUE(PumpUntil([&] { return !wnd.log.empty(); }));
    wnd.KillTimer(9);
    ASSERT_FALSE(wnd.log.empty());
    EXPECT_EQ(wnd.log.front(), "timer 9");
}

TEST_F(MessageMapTest, DestroyingTheWindowUnbindsTheObjectOnce)
{
    HWND window = wnd.m_hWnd;
    // Destruction must unbind the object: handle cleared, PostNcDestroy called once and no
    // permanent mapping left for the old handle.
    ASSERT_TRUE(wnd.DestroyWindow());
    EXPECT_EQ(wnd.m_hWnd, nullptr);
    EXPECT_EQ(wnd.ncDestroyed, 1);
    EXPECT_EQ(CWnd::FromHandlePermanent(window), nullptr);
}

TEST_F(MessageMapTest, CommandsNoWindowHandlesGoToTheApplication)
{
    const int before = TestApp().m_nHelpCommands;
    // ID_HELP has no entry in either window map, so routing must fall through to the application's
    // map, whose OnHelpCommand bumps the counter.
    wnd.SendMessage(WM_COMMAND, MAKEWPARAM(ID_HELP, 0), 0);
    EXPECT_EQ(TestApp().m_nHelpCommands, before + 1);
}

TEST_F(MessageMapTest, FromHandleGivesTheBoundObjectOrAStandIn)
{
    EXPECT_EQ(CWnd::FromHandle(wnd.m_hWnd), &wnd);
    HWND other = ::CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    // An unbound window gets a temporary object, the same one on a second call, but never a
    // permanent mapping; a null handle gives null.
    CWnd* standIn = CWnd::FromHandle(other);
    ASSERT_NE(standIn, nullptr);
    EXPECT_EQ(standIn->m_hWnd, other);
    EXPECT_EQ(CWnd::FromHandle(other), standIn);
    EXPECT_EQ(CWnd::FromHandlePermanent(other), nullptr);
    EXPECT_EQ(CWnd::FromHandle(nullptr), nullptr);
    ::DestroyWindow(other);
}

TEST(WinAppTest, ApplicationObjectStartsThroughAfxRunApplication)
{
    LayerTestApp& app = TestApp();
    EXPECT_EQ(AfxGetApp(), &app);
    EXPECT_STREQ(app.m_pszAppName, "framework_layer_test");
    EXPECT_TRUE(app.Enable3dControlsStatic());

    // InitInstance FALSE: the program ends with ExitInstance's code, no message loop.
    app.m_bInitResult = FALSE;
    // With InitInstance returning FALSE, AfxRunApplication must return ExitInstance's 7 without
    // entering a message loop.
    app.m_nExitCode = 7;
    const int calls = app.m_nInitCalls;
    EXPECT_EQ(AfxRunApplication(::GetModuleHandleA(nullptr), nullptr, nullptr, SW_SHOW), 7);
    EXPECT_EQ(app.m_nInitCalls, calls + 1);

    // InitInstance TRUE: Run's loop until WM_QUIT, whose code is the result.
    app.m_bInitResult = TRUE;
    ::PostQuitMessage(3);
    // The quit message is posted beforehand, so Run's loop finds WM_QUIT at once and returns its
    // code 3.
    EXPECT_EQ(AfxRunApplication(::GetModuleHandleA(nullptr), nullptr, nullptr, SW_SHOW), 3);
    // Reset so later tests see the shared application object with its starting values.
    app.m_bInitResult = FALSE;
    app.m_nExitCode = 0;
}

} // namespace

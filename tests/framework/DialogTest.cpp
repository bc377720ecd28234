// CDialog: the modal loop (owner, nesting, timers of other windows), the key
// filter hook and the order in which PreTranslateMessage sees a key, the
// default OK / Cancel / close handling, data exchange, WM_DRAWITEM reflection
// and the wrappers of the common controls.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "Framework.h"
#include "FrameworkTestIds.h"
#include "LayerTestApp.h"

namespace {

// Private message that drives ScriptDlg: each step that succeeds posts it again for the next one.
constexpr UINT kStepMessage = WM_APP + 20;
// Ids of ScriptDlg's own timers: the guard ends the dialog after 10 s, and the retry reposts a
// step after 5 ms.
constexpr UINT_PTR kGuardTimer = 900;
constexpr UINT_PTR kRetryTimer = 901;
// Differs from -1, the result of a DoModal that fails, and from every result the tests expect, so
// a stuck script shows up as a mismatched result.
constexpr INT_PTR kGuardResult = -2;

class RecordingEdit : public CWnd {
public:
    std::vector<std::string>* log = nullptr;
    int subclassCount = 0;
    // Returning FALSE lets the key go on to the parent's filter, so "edit" is logged before
    // "dialog" for the same key.
    BOOL PreTranslateMessage(MSG* msg) override
    {
        if (msg->message == WM_KEYDOWN && log) {
            log->push_back("edit");
        }
        return FALSE;
    }
    void PreSubclassWindow() override { ++subclassCount; }
};

class DrawCounterButton : public CButton {
public:
    int drawCount = 0;
    // Runs when DDX_Control attaches the button and makes it owner-drawn, so its painting goes
    // through DrawItem.
    void PreSubclassWindow() override { SetButtonStyle(BS_OWNERDRAW, FALSE); }
    // Reached through the WM_DRAWITEM that the dialog receives and reflects back to the control;
    // each paint adds one to the count.
    void DrawItem(LPDRAWITEMSTRUCT drawItem) override
    {
        ++drawCount;
        ::FillRect(drawItem->hDC, &drawItem->rcItem, static_cast<HBRUSH>(::GetStockObject(GRAY_BRUSH)));
    }
};

// A dialog run by a script: each step runs from a posted message; a step
// that returns false is tried again a little later. A guard timer ends a
// stuck script so that a failure cannot hang the run.
class ScriptDlg : public CDialog {
public:
    using Step = std::function<bool(ScriptDlg&)>;
    // Points the edit at this dialog's log, so the edit's and the dialog's entries interleave in
    // the order the filters saw each key.
    explicit ScriptDlg(UINT templateId = IDD_LAYER_TEST) : CDialog(templateId) { m_edit.log = &log; }

    std::vector<Step> steps;
    std::function<void(ScriptDlg&)> onInit;
    std::vector<std::string> log;
    bool filterKeys = false;
    // When set, the next exchange also names a control id that the template lacks.
    bool exchangeMissingControl = false;
    CString m_strText = "initial text";
    CString m_strMissing;
    RecordingEdit m_edit;
    DrawCounterButton m_ownerDrawn;
    CTabCtrl m_tab;
    CIPAddressCtrl m_ip;
    HBRUSH lastCtlColorBrush = nullptr;

    // Runs on each UpdateData; the DDX_Control lines bind members to template controls on the
    // first pass only, and later passes move just the text.
    void DoDataExchange(CDataExchange* dx) override
    {
        DDX_Control(dx, IDC_LAYER_EDIT, m_edit);
        DDX_Control(dx, IDC_LAYER_OWNERDRAW, m_ownerDrawn);
        DDX_Control(dx, IDC_LAYER_TAB, m_tab);
        DDX_Control(dx, IDC_LAYER_IP, m_ip);
        DDX_Text(dx, IDC_LAYER_EDIT, m_strText);
        if (exchangeMissingControl) {
            DDX_Text(dx, 999, m_strMissing);
        }
    }
    BOOL OnInitDialog() override
    {
        CDialog::OnInitDialog();
        // Every run starts the guard before the first step is posted.
        SetTimer(kGuardTimer, 10000);
        if (onInit) {
            onInit(*this);
        }
        // The first step runs only after OnInitDialog returns, when the modal loop dispatches this
        // message.
        PostMessage(kStepMessage);
        return TRUE;
    }
    BOOL PreTranslateMessage(MSG* msg) override
    {
        if (msg->message == WM_KEYDOWN) {
            log.push_back("dialog");
            // With filterKeys set, Escape and Enter stop here and never reach the base class,
            // which would pass them to the dialog manager as Cancel and OK.
            if (filterKeys && (msg->wParam == VK_ESCAPE || msg->wParam == VK_RETURN)) {
                log.push_back("swallowed");
                return TRUE;
            }
        }
        return CDialog::PreTranslateMessage(msg);
    }

protected:
    // A step returning true advances m_next and posts the next step at once; false leaves m_next
    // as it is and retries after 5 ms. After the last step nothing more is posted, so only a step
    // or the guard ends the dialog.
    LRESULT OnStep(WPARAM, LPARAM)
    {
        if (m_next < steps.size()) {
            if (steps[m_next](*this)) {
                ++m_next;
                PostMessage(kStepMessage);
            } else {
                SetTimer(kRetryTimer, 5);
            }
        }
        return 0;
    }
    void OnTimer(UINT_PTR id)
    {
        if (id == kRetryTimer) {
            // Killed first so that each failed try gets exactly one retry.
            KillTimer(kRetryTimer);
            PostMessage(kStepMessage);
        } else if (id == kGuardTimer) {
            KillTimer(kGuardTimer);
            log.push_back("guard");
            EndDialog(static_cast<int>(kGuardResult));
        }
    }
    HBRUSH OnCtlColor(CDC* dc, CWnd* wnd, UINT ctlColor)
    {
        // Keeps the brush chosen by the base class so a test can compare it with the result of a
        // direct send.
        lastCtlColorBrush = CDialog::OnCtlColor(dc, wnd, ctlColor);
        return lastCtlColorBrush;
    }
    DECLARE_MESSAGE_MAP()

private:
    // Index of the next step to run; only OnStep advances it.
    std::size_t m_next = 0;
};

BEGIN_MESSAGE_MAP(ScriptDlg, CDialog)
ON_MESSAGE(kStepMessage, &ScriptDlg::OnStep)
ON_WM_TIMER()
ON_WM_CTLCOLOR()
END_MESSAGE_MAP()

// Stands in for the program's main window: counts its timer ticks.
class TickWnd : public CWnd {
public:
    int ticks = 0;
    // Counts every WM_TIMER that reaches the main window, whatever its id.
    void OnTimer(UINT_PTR) { ++ticks; }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(TickWnd, CWnd)
ON_WM_TIMER()
END_MESSAGE_MAP()

class DialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A plain popup window, subclassed into TickWnd so that its WM_TIMER goes through the
        // message map.
        HWND window = ::CreateWindowExA(0, "STATIC", "main", WS_POPUP | WS_VISIBLE, 600, 500, 120, 80, nullptr, nullptr,
                                        ::GetModuleHandleA(nullptr), nullptr);
        ASSERT_NE(window, nullptr);
        ASSERT_TRUE(main.SubclassWindow(window));
        // DoModal takes the application's main window as its owner; the first test checks that
        // this is main.
        TestApp().m_pMainWnd = &main;
    }
    void TearDown() override
    {
        // Cleared before destruction so the application keeps no pointer to a destroyed window.
        TestApp().m_pMainWnd = nullptr;
        main.DestroyWindow();
    }
    // An lParam of 1 is a repeat count of one; posting to the edit makes the key arrive through
    // the modal loop, addressed to the edit.
    static void PostKey(HWND window, WPARAM key) { ::PostMessageA(window, WM_KEYDOWN, key, 1); }
    TickWnd main;
};

TEST_F(DialogTest, OwnerIsTheMainWindowDisabledWhileModalAndItsTimersKeepFlowing)
{
    // A 1 ms period ticks often while the dialog is open, so the tick check below does not wait
    // long.
    ASSERT_NE(main.SetTimer(5, 1), 0u);
    HWND owner = nullptr;
    HWND dialogWindow = nullptr;
    BOOL mainEnabledWhileOpen = TRUE;
    int ticksAtStart = 0;
    ScriptDlg dlg;
    dlg.steps = {[&](ScriptDlg& d) {
                     dialogWindow = d.m_hWnd;
                     owner = ::GetWindow(d.m_hWnd, GW_OWNER);
                     mainEnabledWhileOpen = main.IsWindowEnabled();
                     ticksAtStart = main.ticks;
                     return true;
                 },
                 [&](ScriptDlg& d) {
                     // Retried every 5 ms until main has three more ticks, which can only come
                     // from the dialog's modal loop dispatching another window's timers.
                     if (main.ticks < ticksAtStart + 3) {
                         return false;
                     }
                     d.EndDialog(1234);
                     return true;
                 }};
    EXPECT_EQ(dlg.DoModal(), 1234);
    main.KillTimer(5);
    EXPECT_EQ(owner, main.m_hWnd);
    EXPECT_FALSE(mainEnabledWhileOpen);
    EXPECT_TRUE(main.IsWindowEnabled());
    // After DoModal returns, the handle is cleared and the window is destroyed.
    EXPECT_EQ(dlg.m_hWnd, nullptr);
    EXPECT_FALSE(::IsWindow(dialogWindow));
    EXPECT_GE(main.ticks, ticksAtStart + 3);
}

TEST_F(DialogTest, NestedDialogsStackOnTheOpenOneAndReEnableInOrder)
{
    ASSERT_NE(main.SetTimer(5, 1), 0u);
    HWND innerOwner = nullptr;
    HWND outerWindow = nullptr;
    BOOL outerEnabledDuringInner = TRUE, mainEnabledDuringInner = TRUE;
    BOOL outerEnabledAfterInner = FALSE, mainEnabledAfterInner = TRUE;
    INT_PTR innerResult = 0;
    ScriptDlg outer;
    outer.steps = {[&](ScriptDlg& o) {
        outerWindow = o.m_hWnd;
        int ticksAtStart = 0;
        // inner.DoModal runs inside this step, so its modal loop nests in the outer one;
        // ticksAtStart lives on this step's stack until inner.DoModal returns.
        ScriptDlg inner;
        inner.steps = {[&](ScriptDlg& i) {
                           innerOwner = ::GetWindow(i.m_hWnd, GW_OWNER);
                           outerEnabledDuringInner = o.IsWindowEnabled();
                           mainEnabledDuringInner = main.IsWindowEnabled();
                           ticksAtStart = main.ticks;
                           return true;
                       },
                       [&](ScriptDlg& i) {
                           // The main window's timer is served by the innermost loop.
                           if (main.ticks < ticksAtStart + 2) {
                               return false;
                           }
                           i.EndDialog(7);
                           return true;
                       }};
        innerResult = inner.DoModal();
        // Read between the two ends: the outer dialog is enabled again while main stays disabled
        // until the outer dialog ends.
        outerEnabledAfterInner = o.IsWindowEnabled();
        mainEnabledAfterInner = main.IsWindowEnabled();
        o.EndDialog(8);
        return true;
    }};
    EXPECT_EQ(outer.DoModal(), 8);
    main.KillTimer(5);
    EXPECT_EQ(innerResult, 7);
    EXPECT_EQ(innerOwner, outerWindow) << "the inner dialog belongs over the open dialog, not beside it";
    EXPECT_FALSE(outerEnabledDuringInner);
    EXPECT_FALSE(mainEnabledDuringInner);
    EXPECT_TRUE(outerEnabledAfterInner);
    EXPECT_FALSE(mainEnabledAfterInner);
    EXPECT_TRUE(main.IsWindowEnabled());
}

TEST_F(DialogTest, KeyFilterSeesKeysFromTheControlUpToTheDialogBeforeTheDialogManager)
{
    ScriptDlg dlg;
    dlg.filterKeys = true;
    std::vector<std::string> logWhileFiltering;
    CString typed;
    dlg.steps = {[&](ScriptDlg& d) {
                     d.m_edit.SetWindowText("");
                     d.m_edit.SetFocus();
                     // A character message is no key for the filter: it reaches the edit.
                     d.m_edit.PostMessage(WM_CHAR, 'a', 1);
                     PostKey(d.m_edit, VK_ESCAPE);
                     PostKey(d.m_edit, VK_RETURN);
                     return true;
                 },
                 [&](ScriptDlg& d) {
                     // Still open: Escape and Enter were swallowed; other keys went on to the edit.
                     logWhileFiltering = d.log;
                     d.m_edit.GetWindowText(typed);
                     // With the filter off, the next Escape goes through to the dialog manager,
                     // which ends the dialog with IDCANCEL.
                     d.filterKeys = false;
                     PostKey(d.m_edit, VK_ESCAPE);
                     return true;
                 }};
    EXPECT_EQ(dlg.DoModal(), IDCANCEL) << "Escape without the filter is the dialog manager's Cancel";
    // Each swallowed key logs three entries in the order the filters ran: the edit, then the
    // dialog, then the swallow.
    EXPECT_EQ(logWhileFiltering,
              (std::vector<std::string>{"edit", "dialog", "swallowed", "edit", "dialog", "swallowed"}));
    EXPECT_STREQ(typed, "a");
}

TEST_F(DialogTest, EnterRunsOnOkWhichReadsTheControlsBack)
{
    ScriptDlg dlg;
    dlg.steps = {[&](ScriptDlg& d) {
        d.m_edit.SetWindowText("typed by the user");
        d.m_edit.SetFocus();
        // Enter reaches the dialog manager's default OK, which reads the controls back into
        // members before ending, so m_strText holds the edit's text after DoModal.
        PostKey(d.m_edit, VK_RETURN);
        return true;
    }};
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_STREQ(dlg.m_strText, "typed by the user");
}

TEST_F(DialogTest, CloseBoxAndSystemCloseEndWithCancel)
{
    struct Case {
        const char* name;
        UINT message;
        WPARAM wParam;
    };
    // The close box and the system menu's Close send different messages that end in the same
    // Cancel.
    const Case cases[] = {{"WM_CLOSE", WM_CLOSE, 0}, {"SC_CLOSE", WM_SYSCOMMAND, SC_CLOSE}};
    for (const Case& c : cases) {
        // A fresh dialog for each case; main must be enabled again after each one.
        ScriptDlg dlg;
        dlg.steps = {[&](ScriptDlg& d) {
            d.PostMessage(c.message, c.wParam, 0);
            return true;
        }};
        EXPECT_EQ(dlg.DoModal(), IDCANCEL) << c.name;
        EXPECT_TRUE(main.IsWindowEnabled()) << c.name;
    }
}

TEST_F(DialogTest, EndDialogDuringInitialisationReturnsAtOnce)
{
    ScriptDlg dlg;
    // Ending inside OnInitDialog, before any step is posted, still returns the code, clears the
    // handle and re-enables the owner.
    dlg.onInit = [](ScriptDlg& d) { d.EndDialog(42); };
    EXPECT_EQ(dlg.DoModal(), 42);
    EXPECT_EQ(dlg.m_hWnd, nullptr);
    EXPECT_TRUE(main.IsWindowEnabled());
}

TEST_F(DialogTest, MissingTemplateFailsAndLeavesTheOwnerAlone)
{
    // No template has this id, so DoModal returns -1 without disabling the owner.
    CDialog dlg(9999);
    EXPECT_EQ(dlg.DoModal(), -1);
    EXPECT_EQ(dlg.m_hWnd, nullptr);
    EXPECT_TRUE(main.IsWindowEnabled());
}

TEST_F(DialogTest, DataExchangeBindsOnceAndMovesTextBothWays)
{
    ScriptDlg dlg;
    int subclassCountAfterInit = 0;
    CString shownAfterInit;
    BOOL readBack = FALSE, missingControl = TRUE;
    int subclassCountAfterMore = 0;
    CString memberAfterRead;
    dlg.steps = {[&](ScriptDlg& d) {
        subclassCountAfterInit = d.m_edit.subclassCount;
        d.m_edit.GetWindowText(shownAfterInit);
        d.m_edit.SetWindowText("changed in the control");
        // TRUE copies the control's text into the member; the FALSE call below writes members back
        // and must not bind the edit again.
        readBack = d.UpdateData(TRUE);
        memberAfterRead = d.m_strText;
        d.UpdateData(FALSE);
        subclassCountAfterMore = d.m_edit.subclassCount;
        // From here the exchange also names a control absent from the template, and UpdateData
        // reports failure.
        d.exchangeMissingControl = true;
        missingControl = d.UpdateData(FALSE);
        d.EndDialog(1);
        return true;
    }};
    EXPECT_EQ(dlg.DoModal(), 1);
    EXPECT_EQ(subclassCountAfterInit, 1) << "DDX_Control subclasses, so PreSubclassWindow runs";
    EXPECT_STREQ(shownAfterInit, "initial text");
    EXPECT_TRUE(readBack);
    EXPECT_STREQ(memberAfterRead, "changed in the control");
    EXPECT_EQ(subclassCountAfterMore, 1) << "a bound control is not bound again";
    EXPECT_FALSE(missingControl) << "a missing control makes UpdateData fail";
}

TEST_F(DialogTest, OwnerDrawnControlPaintsThroughTheReflectedDrawItem)
{
    ScriptDlg dlg;
    int drawsBefore = -1, drawsAfter = -1;
    UINT buttonType = 0;
    dlg.steps = {[&](ScriptDlg& d) {
        buttonType = d.m_ownerDrawn.GetButtonStyle() & BS_TYPEMASK;
        drawsBefore = d.m_ownerDrawn.drawCount;
        ::RedrawWindow(d.m_ownerDrawn, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
        drawsAfter = d.m_ownerDrawn.drawCount;
        d.EndDialog(1);
        return true;
    }};
    EXPECT_EQ(dlg.DoModal(), 1);
    EXPECT_EQ(buttonType, static_cast<UINT>(BS_OWNERDRAW));
    EXPECT_GT(drawsAfter, drawsBefore);
}

TEST_F(DialogTest, TabAndAddressControlsAndTheSystemMenu)
{
    ScriptDlg dlg;
    int inserted = -1, count = -1;
    CString itemText;
    struct AddressCase {
        const char* name;
        DWORD set;
        bool clear;
        int expectedFields;
        DWORD expected;
    };
    // Each case sets or clears the control and reads it back; a cleared control has no filled
    // fields and reads as 0.
    const AddressCase addressCases[] = {{"192.0.2.1", 0xC0000201u, false, 4, 0xC0000201u},
                                        {"0.0.0.0", 0, false, 4, 0},
                                        {"255.255.255.255", 0xFFFFFFFFu, false, 4, 0xFFFFFFFFu},
                                        {"blank", 0, true, 0, 0}};
    std::vector<std::pair<int, DWORD>> addresses;
    UINT menuItemsBefore = 0, menuItemsAfter = 0;
    bool hadSystemMenu = false;
    dlg.steps = {[&](ScriptDlg& d) {
        inserted = d.m_tab.InsertItem(0, "Change Server IP");
        count = d.m_tab.GetItemCount();
        d.m_tab.GetItemText(0, itemText);
        for (const AddressCase& c : addressCases) {
            if (c.clear) {
                d.m_ip.ClearAddress();
            } else {
                d.m_ip.SetAddress(c.set);
            }
            // Starts from a value that no case expects, so each check shows that GetAddress wrote
            // the result, the blank case included.
            DWORD value = 0xDEADBEEF;
            const int fields = d.m_ip.GetAddress(value);
            addresses.emplace_back(fields, value);
        }
        // FALSE asks for the menu the window uses, so items appended to it change that window's
        // system menu.
        CMenu* menu = d.GetSystemMenu(FALSE);
        hadSystemMenu = menu != nullptr;
        if (menu) {
            menuItemsBefore = menu->GetMenuItemCount();
            menu->AppendMenu(MF_SEPARATOR);
            menu->AppendMenu(MF_STRING, 0x0010, "&About...");
            menuItemsAfter = menu->GetMenuItemCount();
        }
        d.EndDialog(1);
        return true;
    }};
    EXPECT_EQ(dlg.DoModal(), 1);
    EXPECT_EQ(inserted, 0);
    EXPECT_EQ(count, 1);
    EXPECT_STREQ(itemText, "Change Server IP");
    ASSERT_EQ(addresses.size(), std::size(addressCases));
    for (std::size_t i = 0; i < addresses.size(); ++i) {
        EXPECT_EQ(addresses[i].first, addressCases[i].expectedFields) << addressCases[i].name;
        EXPECT_EQ(addresses[i].second, addressCases[i].expected) << addressCases[i].name;
    }
    ASSERT_TRUE(hadSystemMenu);
    // Each AppendMenu call adds one item, the separator included.
    EXPECT_EQ(menuItemsAfter, menuItemsBefore + 2);
}

TEST_F(DialogTest, CtlColorDefaultIsTheDialogManagersBrush)
{
    ScriptDlg dlg;
    HBRUSH mapped = nullptr, manager = nullptr;
    dlg.steps = {[&](ScriptDlg& d) {
        CWnd* edit = &d.m_edit;
        HDC dc = ::GetDC(edit->m_hWnd);
        // SendMessage goes through the dialog's message map, so OnCtlColor sees it; calling
        // DefDlgProcA directly gives the dialog manager's brush to compare against.
        mapped = reinterpret_cast<HBRUSH>(
            d.SendMessage(WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(edit->m_hWnd)));
        manager = reinterpret_cast<HBRUSH>(::DefDlgProcA(d.m_hWnd, WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc),
                                                         reinterpret_cast<LPARAM>(edit->m_hWnd)));
        ::ReleaseDC(edit->m_hWnd, dc);
        d.EndDialog(1);
        return true;
    }};
    EXPECT_EQ(dlg.DoModal(), 1);
    EXPECT_NE(mapped, nullptr);
    EXPECT_EQ(mapped, manager);
    EXPECT_EQ(dlg.lastCtlColorBrush, mapped) << "the handler in the map saw the message";
}

} // namespace

/*
 * Binds window handles to CWnd objects and routes their messages. Each thread keeps two maps: one
 * of objects bound by Attach or SubclassWindow, and one of wrappers that FromHandle creates and
 * owns for handles nothing is bound to. SubclassWindow swaps the window's procedure for
 * AfxWindowProc. That procedure finds the bound object, records the message for Default, and calls
 * WindowProc. WindowProc tries OnWndMsg, which dispatches through the message maps, and otherwise
 * hands the message to the window's original procedure. On WM_NCDESTROY the object is unbound
 * before PostNcDestroy runs.
 */
#include "CWnd.h"

#include <memory>
#include <unordered_map>
#include <vector>

#include "AfxGlobals.h"
#include "CDataExchange.h"
#include "CFont.h"
#include "CWinApp.h"

namespace {

// All windows live on the one GUI thread; the maps are per thread all the same.
thread_local std::unordered_map<HWND, CWnd*> t_permanent;
// Wrappers made by FromHandle for handles that no object is bound to; the map owns them, and each
// wrapper has only m_hWnd set.
thread_local std::unordered_map<HWND, std::unique_ptr<CWnd>> t_temporary;
// The message being handled, for Default().
thread_local MSG t_current{};

// A purge runs only once the map holds 64 wrappers, so FromHandle stays cheap; below that size,
// wrappers for destroyed windows simply remain.
constexpr std::size_t kTemporaryPurgeSize = 64;

void PurgeDeadTemporaries()
{
    for (auto it = t_temporary.begin(); it != t_temporary.end();) {
        // erase returns the next iterator, so the walk stays valid while it removes entries.
        it = ::IsWindow(it->first) ? std::next(it) : t_temporary.erase(it);
    }
}

} // namespace

LRESULT CALLBACK AfxWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // A handle with no bound object, such as one unbound by WM_NCDESTROY or by a destructor, gets
    // the default procedure.
    CWnd* wnd = CWnd::FromHandlePermanent(window);
    if (!wnd) {
        return ::DefWindowProcA(window, message, wParam, lParam);
    }
    // Saved and restored because handlers send messages that re-enter here; after those return,
    // Default() in the outer handler must still see its own message.
    const MSG saved = t_current;
    t_current = MSG{window, message, wParam, lParam, 0, {0, 0}};
    LRESULT result = 0;
    // No exception may cross into the system's code that called us.
    try {
        result = wnd->WindowProc(message, wParam, lParam);
    } catch (...) {
        result = 0;
    }
    // PostNcDestroy comes last because it may delete wnd; nothing touches wnd after it.
    if (message == WM_NCDESTROY) {
        // The window is gone: unbind, then let the object react (it may delete itself).
        wnd->UnsubclassWindow();
        wnd->Detach();
        wnd->PostNcDestroy();
    }
    t_current = saved;
    return result;
}

CWnd::~CWnd()
{
    // An object destroyed while still bound puts the original procedure back and leaves the map,
    // so later messages never reach this freed object.
    if (m_hWnd) {
        UnsubclassWindow();
        Detach();
    }
}

CWnd* CWnd::FromHandle(HWND window)
{
    if (!window) {
        return nullptr;
    }
    // A bound object takes precedence; a temporary wrapper is made only for a handle that nothing
    // is bound to.
    if (CWnd* permanent = FromHandlePermanent(window)) {
        return permanent;
    }
    auto found = t_temporary.find(window);
    if (found != t_temporary.end()) {
        return found->second.get();
    }
    if (t_temporary.size() >= kTemporaryPurgeSize) {
        PurgeDeadTemporaries();
    }
    // A plain CWnd that is neither in t_permanent nor subclassed, so creating it changes nothing
    // about how the window's messages are handled.
    auto stand = std::make_unique<CWnd>();
    stand->m_hWnd = window;
    CWnd* result = stand.get();
    t_temporary.emplace(window, std::move(stand));
    return result;
}

CWnd* CWnd::FromHandlePermanent(HWND window)
{
    auto found = t_permanent.find(window);
    return found == t_permanent.end() ? nullptr : found->second;
}

BOOL CWnd::Attach(HWND window)
{
    // Refuses a second binding in either direction, because this object already has a window or
    // the window already has an object, keeping one object per handle.
    if (m_hWnd || !window || !::IsWindow(window) || FromHandlePermanent(window)) {
        return FALSE;
    }
    m_hWnd = window;
    t_permanent[window] = this;
    return TRUE;
}

HWND CWnd::Detach()
{
    HWND window = m_hWnd;
    if (window) {
        auto found = t_permanent.find(window);
        // Erased only when the entry is this object, so detaching a temporary wrapper for the same
        // handle leaves the bound object registered.
        if (found != t_permanent.end() && found->second == this) {
            t_permanent.erase(found);
        }
    }
    m_hWnd = nullptr;
    return window;
}

BOOL CWnd::SubclassWindow(HWND window)
{
    if (!Attach(window)) {
        return FALSE;
    }
    // Runs after Attach and before the procedure swap, so m_hWnd and the map entry are already in
    // place.
    PreSubclassWindow();
    WNDPROC previous = reinterpret_cast<WNDPROC>(
        ::SetWindowLongPtrA(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&AfxWindowProc)));
    // A window already running through our procedure keeps its earlier default.
    if (previous != &AfxWindowProc) {
        m_pfnSuper = previous;
    }
    return TRUE;
}

BOOL CWnd::SubclassDlgItem(UINT id, CWnd* parent)
{
    if (!parent || !parent->m_hWnd) {
        return FALSE;
    }
    // A missing id yields a null handle, which Attach refuses, so the call returns FALSE.
    return SubclassWindow(::GetDlgItem(parent->m_hWnd, static_cast<int>(id)));
}

HWND CWnd::UnsubclassWindow()
{
    if (m_hWnd && m_pfnSuper) {
        // Restores the procedure only while ours is still installed; if another subclass went on
        // top later, that chain is left alone. m_pfnSuper is cleared either way.
        if (::IsWindow(m_hWnd) &&
            reinterpret_cast<WNDPROC>(::GetWindowLongPtrA(m_hWnd, GWLP_WNDPROC)) == &AfxWindowProc) {
            ::SetWindowLongPtrA(m_hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(m_pfnSuper));
        }
        m_pfnSuper = nullptr;
    }
    return m_hWnd;
}

BOOL CWnd::DestroyWindow()
{
    if (!m_hWnd) {
        return FALSE;
    }
    HWND window = m_hWnd;
    BOOL destroyed = ::DestroyWindow(window);
    // A window that was only attached gets no WM_NCDESTROY through us.
    if (destroyed && m_hWnd == window) {
        // When AfxWindowProc handled WM_NCDESTROY it has already detached, m_hWnd is null, and
        // this step is skipped.
        Detach();
    }
    return destroyed;
}

BOOL CWnd::PreTranslateMessage(MSG*)
{
    return FALSE;
}

LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    LRESULT result = 0;
    // When OnWndMsg reports nothing handled, the message goes to the original procedure or to
    // DefWindowProcA.
    if (!OnWndMsg(message, wParam, lParam, &result)) {
        result = DefWindowProc(message, wParam, lParam);
    }
    return result;
}

BOOL CWnd::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    // Commands and notifications use their own id-based lookups; when unhandled they return FALSE
    // here and never reach the plain message lookup below.
    if (message == WM_COMMAND) {
        if (OnCommand(wParam, lParam)) {
            *result = 0;
            return TRUE;
        }
        return FALSE;
    }
    if (message == WM_NOTIFY) {
        LRESULT notifyResult = 0;
        if (OnNotify(wParam, lParam, &notifyResult)) {
            *result = notifyResult;
            return TRUE;
        }
        return FALSE;
    }
    // Other messages are looked up by message number alone, with code and id both 0.
    if (DispatchToMap(message, wParam, lParam, 0, 0, result)) {
        return TRUE;
    }
    if (message == WM_DRAWITEM) {
        // Owner-drawn controls paint themselves: pass the message back to the control.
        const auto* drawItem = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
        // Menu items have no control window to reflect the message to.
        if (drawItem && drawItem->CtlType != ODT_MENU) {
            CWnd* control = FromHandlePermanent(drawItem->hwndItem);
            if (control && control->OnChildNotify(message, wParam, lParam, result)) {
                return TRUE;
            }
        }
    }
    return FALSE;
}

BOOL CWnd::OnCommand(WPARAM wParam, LPARAM lParam)
{
    // A click on the OK button, for example, arrives with IDOK in the low word and BN_CLICKED,
    // which is 0, in the high word.
    const UINT id = LOWORD(wParam);
    const UINT code = HIWORD(wParam);
    if (DispatchToMap(WM_COMMAND, wParam, lParam, code, id, nullptr)) {
        return TRUE;
    }
    // Commands no window handles go to the application's map.
    CWinApp* app = AfxGetApp();
    // The application's map gets the same id and code; no result pointer is passed, since OnWndMsg
    // reports 0 for any handled command.
    return app && app->DispatchToMap(WM_COMMAND, wParam, lParam, code, id, nullptr);
}

BOOL CWnd::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    const auto* header = reinterpret_cast<const NMHDR*>(lParam);
    if (!header) {
        return FALSE;
    }
    // Looked up by the sender's control id and the notification code from the NMHDR; a handler can
    // write its reply through result.
    return DispatchToMap(WM_NOTIFY, wParam, lParam, header->code, static_cast<UINT>(header->idFrom), result);
}

BOOL CWnd::OnChildNotify(UINT, WPARAM, LPARAM, LRESULT*)
{
    return FALSE;
}

void CWnd::PreSubclassWindow() {}

void CWnd::PostNcDestroy() {}

void CWnd::DoDataExchange(CDataExchange*) {}

LRESULT CWnd::Default()
{
    // Replays the message that AfxWindowProc is dispatching on this thread, sent to this window's
    // default processing. Outside any dispatch, t_current holds a zeroed message.
    return DefWindowProc(t_current.message, t_current.wParam, t_current.lParam);
}

LRESULT CWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // A subclassed control keeps its class behaviour by going to the procedure it had before.
    if (m_pfnSuper) {
        return ::CallWindowProcA(m_pfnSuper, m_hWnd, message, wParam, lParam);
    }
    return ::DefWindowProcA(m_hWnd, message, wParam, lParam);
}

BOOL CWnd::UpdateData(BOOL saveAndValidate)
{
    if (!m_hWnd) {
        return FALSE;
    }
    CDataExchange exchange(this, saveAndValidate);
    DoDataExchange(&exchange);
    // Any missing control or refused binding during DoDataExchange makes the whole pass FALSE,
    // although the other controls were still exchanged.
    return exchange.m_bFailed ? FALSE : TRUE;
}

CWnd* CWnd::GetDlgItem(int id) const
{
    // Returns the bound object if there is one, otherwise a temporary wrapper; null when the id
    // has no control.
    return FromHandle(::GetDlgItem(m_hWnd, id));
}

int CWnd::GetDlgCtrlID() const
{
    return ::GetDlgCtrlID(m_hWnd);
}

void CWnd::SetDlgItemText(int id, const char* text)
{
    ::SetDlgItemTextA(m_hWnd, id, text);
}

int CWnd::GetDlgItemText(int id, CString& text) const
{
    HWND item = ::GetDlgItem(m_hWnd, id);
    if (!item) {
        text.Empty();
        return 0;
    }
    return FromHandle(item)->GetWindowText(text);
}

LRESULT CWnd::SendDlgItemMessage(int id, UINT message, WPARAM wParam, LPARAM lParam)
{
    return ::SendDlgItemMessageA(m_hWnd, id, message, wParam, lParam);
}

void CWnd::SetWindowText(const char* text)
{
    ::SetWindowTextA(m_hWnd, text);
}

int CWnd::GetWindowText(CString& text) const
{
    // Reads the length, then copies with room for one more byte for the terminator; the count
    // actually copied decides how much text is kept.
    const int length = ::GetWindowTextLengthA(m_hWnd);
    std::vector<char> buffer(static_cast<std::size_t>(length) + 1, '\0');
    const int copied = ::GetWindowTextA(m_hWnd, buffer.data(), length + 1);
    text = CString(buffer.data(), copied);
    return copied;
}

BOOL CWnd::EnableWindow(BOOL enable)
{
    return ::EnableWindow(m_hWnd, enable);
}

BOOL CWnd::IsWindowEnabled() const
{
    return ::IsWindowEnabled(m_hWnd);
}

BOOL CWnd::ShowWindow(int command)
{
    return ::ShowWindow(m_hWnd, command);
}

BOOL CWnd::IsWindowVisible() const
{
    return ::IsWindowVisible(m_hWnd);
}

BOOL CWnd::IsIconic() const
{
    return ::IsIconic(m_hWnd);
}

BOOL CWnd::SetWindowPos(const CWnd* insertAfter, int x, int y, int cx, int cy, UINT flags)
{
    return ::SetWindowPos(m_hWnd, insertAfter ? insertAfter->m_hWnd : nullptr, x, y, cx, cy, flags);
}

void CWnd::MoveWindow(int x, int y, int width, int height, BOOL repaint)
{
    ::MoveWindow(m_hWnd, x, y, width, height, repaint);
}

void CWnd::MoveWindow(LPCRECT rect, BOOL repaint)
{
    if (rect) {
        // Converts edges to a size, so {10, 20, 110, 70} places the window at (10, 20) with size
        // 100 by 50; a null rect does nothing.
        MoveWindow(rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top, repaint);
    }
}

UINT_PTR CWnd::SetTimer(UINT_PTR id, UINT elapse, TIMERPROC timerProc)
{
    return ::SetTimer(m_hWnd, id, elapse, timerProc);
}

BOOL CWnd::KillTimer(UINT_PTR id)
{
    return ::KillTimer(m_hWnd, id);
}

void CWnd::Invalidate(BOOL erase)
{
    ::InvalidateRect(m_hWnd, nullptr, erase);
}

void CWnd::UpdateWindow()
{
    ::UpdateWindow(m_hWnd);
}

void CWnd::GetClientRect(LPRECT rect) const
{
    ::GetClientRect(m_hWnd, rect);
}

void CWnd::GetWindowRect(LPRECT rect) const
{
    ::GetWindowRect(m_hWnd, rect);
}

void CWnd::ClientToScreen(LPPOINT point) const
{
    ::ClientToScreen(m_hWnd, point);
}

void CWnd::ScreenToClient(LPPOINT point) const
{
    ::ScreenToClient(m_hWnd, point);
}

LRESULT CWnd::SendMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    return ::SendMessageA(m_hWnd, message, wParam, lParam);
}

BOOL CWnd::PostMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    return ::PostMessageA(m_hWnd, message, wParam, lParam);
}

DWORD CWnd::GetStyle() const
{
    return static_cast<DWORD>(::GetWindowLongPtrA(m_hWnd, GWL_STYLE));
}

DWORD CWnd::GetExStyle() const
{
    return static_cast<DWORD>(::GetWindowLongPtrA(m_hWnd, GWL_EXSTYLE));
}

BOOL CWnd::ModifyStyle(DWORD remove, DWORD add, UINT flags)
{
    if (!m_hWnd) {
        return FALSE;
    }
    const DWORD style = GetStyle();
    // Bits in both remove and add end up set, because add is applied last.
    const DWORD changed = (style & ~remove) | add;
    // With no change the call returns FALSE without touching the window or its frame.
    if (changed == style) {
        return FALSE;
    }
    ::SetWindowLongPtrA(m_hWnd, GWL_STYLE, static_cast<LONG_PTR>(changed));
    // Flags such as SWP_FRAMECHANGED make a changed border or caption take effect; with 0 the new
    // style is only stored.
    if (flags != 0) {
        ::SetWindowPos(m_hWnd, nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | flags);
    }
    return TRUE;
}

CWnd* CWnd::SetFocus()
{
    // Returns the window that had the focus before, wrapped as FromHandle does; null when no
    // window had it.
    return FromHandle(::SetFocus(m_hWnd));
}

CWnd* CWnd::GetFocus()
{
    return FromHandle(::GetFocus());
}

CWnd* CWnd::GetActiveWindow()
{
    return FromHandle(::GetActiveWindow());
}

CWnd* CWnd::GetCapture()
{
    return FromHandle(::GetCapture());
}

CWnd* CWnd::WindowFromPoint(POINT point)
{
    return FromHandle(::WindowFromPoint(point));
}

CWnd* CWnd::SetCapture()
{
    return FromHandle(::SetCapture(m_hWnd));
}

CWnd* CWnd::GetParent() const
{
    return FromHandle(::GetParent(m_hWnd));
}

CWnd* CWnd::GetOwner() const
{
    // A pop-up reports its owner; a child window has none, so its parent is used.
    HWND owner = ::GetWindow(m_hWnd, GW_OWNER);
    if (!owner) {
        owner = ::GetParent(m_hWnd);
    }
    return FromHandle(owner);
}

HICON CWnd::SetIcon(HICON icon, BOOL big)
{
    return reinterpret_cast<HICON>(
        SendMessage(WM_SETICON, big ? ICON_BIG : ICON_SMALL, reinterpret_cast<LPARAM>(icon)));
}

CMenu* CWnd::GetSystemMenu(BOOL revert)
{
    HMENU menu = ::GetSystemMenu(m_hWnd, revert);
    if (!menu) {
        return nullptr;
    }
    // The same member is filled on every call, so the pointer reflects the last call and lives
    // only as long as this object.
    m_systemMenu.m_hMenu = menu;
    return &m_systemMenu;
}

void CWnd::SetFont(CFont* font, BOOL redraw)
{
    // A null font passes a null handle, which puts the control back on the system font; redraw
    // goes in lParam.
    SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(font ? static_cast<HFONT>(*font) : nullptr), redraw);
}

const MessageMap* CWnd::GetThisMessageMap()
{
    // CWnd adds no handlers of its own; the map's first field links on to CCmdTarget's map.
    static const MessageMapEntry entries[] = {{0, 0, 0, 0, nullptr}};
    static const MessageMap map = {&CCmdTarget::GetThisMessageMap, entries};
    return &map;
}

const MessageMap* CWnd::GetMessageMap() const
{
    return GetThisMessageMap();
}

// This and the following defaults pass the current message on to default processing unchanged, so
// a derived handler can call the base to keep standard behaviour.
void CWnd::OnTimer(UINT_PTR)
{
    Default();
}

void CWnd::OnPaint()
{
    Default();
}

void CWnd::OnClose()
{
    Default();
}

void CWnd::OnDestroy()
{
    Default();
}

void CWnd::OnSysCommand(UINT, LPARAM)
{
    Default();
}

HCURSOR CWnd::OnQueryDragIcon()
{
    // The default result is the icon handle, cast back from the LRESULT.
    return reinterpret_cast<HCURSOR>(Default());
}

void CWnd::OnKillFocus(CWnd*)
{
    Default();
}

void CWnd::OnCaptureChanged(CWnd*)
{
    Default();
}

void CWnd::OnMouseMove(UINT, CPoint)
{
    Default();
}

void CWnd::OnMouseLeave()
{
    Default();
}

BOOL CWnd::OnEraseBkgnd(CDC*)
{
    // Nonzero tells the system the background has been erased.
    return static_cast<BOOL>(Default());
}

HBRUSH CWnd::OnCtlColor(CDC*, CWnd*, UINT)
{
    return reinterpret_cast<HBRUSH>(Default());
}

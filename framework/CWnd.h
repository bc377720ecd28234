#pragma once

// A window. The object is bound to its HWND by Attach (a plain binding) or
// SubclassWindow (the object's message map then sees every message first).
// Messages go from one static window procedure to the object's WindowProc,
// then to OnWndMsg and the message map, and otherwise to the window's
// previous procedure (Default).

#include <windows.h>

#include "CCmdTarget.h"
#include "CDC.h"
#include "CMenu.h"
#include "CPoint.h"
#include "CRect.h"
#include "CString.h"

class CDataExchange;
class CFont;

class CWnd : public CCmdTarget {
public:
    CWnd() = default;
    // Hands the window back to its previous procedure if it is still there;
    // does not destroy it (controls belong to their dialog).
    ~CWnd() override;

    operator HWND() const { return m_hWnd; }
    HWND GetSafeHwnd() const { return m_hWnd; }

    // The object bound to `window`, or else a stand-in kept by the layer that
    // carries only the handle (valid while the window lives).
    static CWnd* FromHandle(HWND window);
    // The object bound to `window`, or null.
    static CWnd* FromHandlePermanent(HWND window);

    BOOL Attach(HWND window);
    HWND Detach();
    // Binds the object and routes the window's messages through it;
    // PreSubclassWindow runs first. FALSE when the handle is not a window or
    // the object is already bound.
    BOOL SubclassWindow(HWND window);
    BOOL SubclassDlgItem(UINT id, CWnd* parent);
    HWND UnsubclassWindow();
    BOOL DestroyWindow();

    // Message handling.
    virtual BOOL PreTranslateMessage(MSG* msg);
    virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    virtual BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);
    virtual BOOL OnCommand(WPARAM wParam, LPARAM lParam);
    virtual BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result);
    // A message the parent passes back to the control it concerns (WM_DRAWITEM).
    virtual BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);
    virtual void PreSubclassWindow();
    virtual void PostNcDestroy();
    virtual void DoDataExchange(CDataExchange* dx);
    // Runs the message being handled through the window's previous procedure.
    LRESULT Default();
    LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    // Exchanges data with the controls: FALSE puts members into controls,
    // TRUE reads them back. FALSE when there is no window or a control is missing.
    BOOL UpdateData(BOOL saveAndValidate = TRUE);

    // Thin wrappers over the window calls.
    CWnd* GetDlgItem(int id) const;
    int GetDlgCtrlID() const;
    void SetDlgItemText(int id, const char* text);
    int GetDlgItemText(int id, CString& text) const;
    LRESULT SendDlgItemMessage(int id, UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
    void SetWindowText(const char* text);
    int GetWindowText(CString& text) const;
    BOOL EnableWindow(BOOL enable = TRUE);
    BOOL IsWindowEnabled() const;
    BOOL ShowWindow(int command);
    BOOL IsWindowVisible() const;
    BOOL IsIconic() const;
    BOOL SetWindowPos(const CWnd* insertAfter, int x, int y, int cx, int cy, UINT flags);
    void MoveWindow(int x, int y, int width, int height, BOOL repaint = TRUE);
    void MoveWindow(LPCRECT rect, BOOL repaint = TRUE);
    UINT_PTR SetTimer(UINT_PTR id, UINT elapse, TIMERPROC timerProc = nullptr);
    BOOL KillTimer(UINT_PTR id);
    void Invalidate(BOOL erase = TRUE);
    void UpdateWindow();
    void GetClientRect(LPRECT rect) const;
    void GetWindowRect(LPRECT rect) const;
    void ClientToScreen(LPPOINT point) const;
    void ScreenToClient(LPPOINT point) const;
    LRESULT SendMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
    BOOL PostMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
    DWORD GetStyle() const;
    DWORD GetExStyle() const;
    // Clears `remove` and sets `add` in the style; `flags` non-zero also sends
    // SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | flags to SetWindowPos.
    BOOL ModifyStyle(DWORD remove, DWORD add, UINT flags = 0);
    CWnd* SetFocus();
    static CWnd* GetFocus();
    static CWnd* GetActiveWindow();
    static CWnd* GetCapture();
    static CWnd* WindowFromPoint(POINT point);
    CWnd* SetCapture();
    CWnd* GetParent() const;
    // The owner if one is set, else the parent.
    CWnd* GetOwner() const;
    HICON SetIcon(HICON icon, BOOL big);
    // The window's own copy of its system menu, or null when it has none.
    CMenu* GetSystemMenu(BOOL revert);
    void SetFont(CFont* font, BOOL redraw = TRUE);

    HWND m_hWnd = nullptr;

protected:
    static const MessageMap* GetThisMessageMap();
    const MessageMap* GetMessageMap() const override;

    // Handlers behind the ON_WM_xxx entries; each does the window's default.
    void OnTimer(UINT_PTR id);
    void OnPaint();
    void OnClose();
    void OnDestroy();
    void OnSysCommand(UINT id, LPARAM lParam);
    HCURSOR OnQueryDragIcon();
    void OnKillFocus(CWnd* newWnd);
    void OnCaptureChanged(CWnd* wnd);
    void OnMouseMove(UINT flags, CPoint point);
    void OnMouseLeave();
    BOOL OnEraseBkgnd(CDC* dc);
    HBRUSH OnCtlColor(CDC* dc, CWnd* wnd, UINT ctlColor);

    // The procedure the window had before SubclassWindow; null when not subclassed.
    WNDPROC m_pfnSuper = nullptr;

    friend LRESULT CALLBACK AfxWindowProc(HWND, UINT, WPARAM, LPARAM);
    friend class CDialog;

private:
    CMenu m_systemMenu;
};

// The one window procedure of subclassed windows.
LRESULT CALLBACK AfxWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

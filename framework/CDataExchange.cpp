/*
 * Moves text between a dialog's controls and its members, and binds control objects to dialog
 * items. Any control id that cannot be found marks the whole exchange failed.
 */
#include "CDataExchange.h"

#include "CWnd.h"

HWND CDataExchange::PrepareCtrl(int id)
{
    // Null when the dialog has no window yet, so an exchange before creation marks the pass
    // failed.
    HWND control = m_pDlgWnd && m_pDlgWnd->m_hWnd ? ::GetDlgItem(m_pDlgWnd->m_hWnd, id) : nullptr;
    if (!control) {
        m_bFailed = true;
    }
    return control;
}

void DDX_Control(CDataExchange* dx, int id, CWnd& control)
{
    if (control.m_hWnd) {
        return; // bound by an earlier exchange
    }
    HWND window = dx->PrepareCtrl(id);
    // A missing control was already counted by PrepareCtrl; here only a refused subclass, such as
    // a handle already bound to another object, adds a failure.
    if (window && !control.SubclassWindow(window)) {
        dx->m_bFailed = true;
    }
}

void DDX_Text(CDataExchange* dx, int id, CString& value)
{
    HWND window = dx->PrepareCtrl(id);
    if (!window) {
        return;
    }
    if (dx->m_bSaveAndValidate) {
        CWnd::FromHandle(window)->GetWindowText(value);
    } else {
        ::SetWindowTextA(window, value);
    }
}

#pragma once

#include <windows.h>

#include "CString.h"

class CWnd;

// One pass of dialog data exchange: towards the controls, or back
// (m_bSaveAndValidate). A control that cannot be found marks the pass failed
// instead of throwing, and UpdateData reports FALSE.
class CDataExchange {
public:
    CDataExchange(CWnd* dialog, BOOL saveAndValidate) : m_bSaveAndValidate(saveAndValidate), m_pDlgWnd(dialog) {}

    // The control's handle, or null (and the pass failed) when it is missing.
    HWND PrepareCtrl(int id);

    BOOL m_bSaveAndValidate;
    CWnd* m_pDlgWnd;
    bool m_bFailed = false;
};

// Binds `control` to the dialog's control `id` once, subclassing it so that
// its PreSubclassWindow and message map take effect.
void DDX_Control(CDataExchange* dx, int id, CWnd& control);
// The control's text to or from `value`.
void DDX_Text(CDataExchange* dx, int id, CString& value);

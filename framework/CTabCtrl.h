#pragma once

#include "CWnd.h"

// After windows.h, which CWnd.h brings in.
#include <commctrl.h>

class CTabCtrl : public CWnd {
public:
    // The index of the new item, or -1.
    int InsertItem(int item, const TCITEMA* itemInfo);
    int InsertItem(int item, const char* text);
    int GetItemCount() const;
    int GetCurSel() const;
    int SetCurSel(int item);
    BOOL GetItemText(int item, CString& text) const;
};

#pragma once

#include "CWnd.h"

// After windows.h, which CWnd.h brings in.
#include <commctrl.h>

// The IP address control; addresses are numbers with the first field most
// significant (a.b.c.d = a<<24 | b<<16 | c<<8 | d).
class CIPAddressCtrl : public CWnd {
public:
    void SetAddress(DWORD address);
    void SetAddress(BYTE field0, BYTE field1, BYTE field2, BYTE field3);
    // Blank fields read as 0; returns the number of non-blank fields.
    int GetAddress(DWORD& address) const;
    void ClearAddress();
    BOOL IsBlank() const;
};

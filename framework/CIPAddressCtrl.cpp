/*
 * Sends the IP address control's messages, passing addresses as one packed DWORD.
 */
#include "CIPAddressCtrl.h"

void CIPAddressCtrl::SetAddress(DWORD address)
{
    SendMessage(IPM_SETADDRESS, 0, static_cast<LPARAM>(address));
}

void CIPAddressCtrl::SetAddress(BYTE field0, BYTE field1, BYTE field2, BYTE field3)
{
    // For example, fields 10, 0, 0, 1 pack to 0x0A000001.
    SetAddress(static_cast<DWORD>(MAKEIPADDRESS(field0, field1, field2, field3)));
}

int CIPAddressCtrl::GetAddress(DWORD& address) const
{
    // Zeroed first so that the caller never sees its previous value.
    address = 0;
    return static_cast<int>(::SendMessageA(m_hWnd, IPM_GETADDRESS, 0, reinterpret_cast<LPARAM>(&address)));
}

void CIPAddressCtrl::ClearAddress()
{
    SendMessage(IPM_CLEARADDRESS, 0, 0);
}

BOOL CIPAddressCtrl::IsBlank() const
{
    return static_cast<BOOL>(::SendMessageA(m_hWnd, IPM_ISBLANK, 0, 0));
}

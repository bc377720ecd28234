/*
 * Sends tab control messages. Text items are inserted with only the text field set, and item text
 * is read back through a fixed local buffer.
 */
#include "CTabCtrl.h"

#include <vector>

int CTabCtrl::InsertItem(int item, const TCITEMA* itemInfo)
{
    return static_cast<int>(
        SendMessage(TCM_INSERTITEMA, static_cast<WPARAM>(item), reinterpret_cast<LPARAM>(itemInfo)));
}

int CTabCtrl::InsertItem(int item, const char* text)
{
    TCITEMA info{};
    info.mask = TCIF_TEXT;
    // The control only reads pszText on insert; the cast satisfies the structure's non-const
    // field.
    info.pszText = const_cast<char*>(text);
    return InsertItem(item, &info);
}

int CTabCtrl::GetItemCount() const
{
    return static_cast<int>(::SendMessageA(m_hWnd, TCM_GETITEMCOUNT, 0, 0));
}

int CTabCtrl::GetCurSel() const
{
    return static_cast<int>(::SendMessageA(m_hWnd, TCM_GETCURSEL, 0, 0));
}

int CTabCtrl::SetCurSel(int item)
{
    return static_cast<int>(SendMessage(TCM_SETCURSEL, static_cast<WPARAM>(item), 0));
}

BOOL CTabCtrl::GetItemText(int item, CString& text) const
{
    // 256 bytes, so a longer caption comes back cut to 255 characters plus the terminator.
    std::vector<char> buffer(256, '\0');
    TCITEMA info{};
    info.mask = TCIF_TEXT;
    info.pszText = buffer.data();
    info.cchTextMax = static_cast<int>(buffer.size());
    // On failure the output is emptied, so the caller never keeps text from an earlier call.
    if (!::SendMessageA(m_hWnd, TCM_GETITEMA, static_cast<WPARAM>(item), reinterpret_cast<LPARAM>(&info))) {
        text.Empty();
        return FALSE;
    }
    text = info.pszText;
    return TRUE;
}

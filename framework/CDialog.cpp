#include "CDialog.h"

#include "AfxGlobals.h"

BEGIN_MESSAGE_MAP(CDialog, CWnd)
ON_COMMAND(IDOK, &CDialog::OnOK)
ON_COMMAND(IDCANCEL, &CDialog::OnCancel)
END_MESSAGE_MAP()

BOOL AfxPreTranslateMessage(MSG* msg)
{
    for (HWND window = msg->hwnd; window;) {
        if (CWnd* wnd = CWnd::FromHandlePermanent(window)) {
            if (wnd->PreTranslateMessage(msg)) {
                return TRUE;
            }
        }
        // Stop at the top-level window: GetParent of a pop-up is its owner.
        const bool child = (::GetWindowLongPtrA(window, GWL_STYLE) & WS_CHILD) != 0;
        window = child ? ::GetParent(window) : nullptr;
    }
    return FALSE;
}

CDialog::CDialog(UINT templateId, CWnd* parent) : m_nIDTemplate(templateId), m_pParentWnd(parent) {}

CDialog::~CDialog()
{
    if (m_hWnd) {
        DestroyWindow();
    }
}

HWND CDialog::FindOwner(CWnd* parent)
{
    HWND owner = parent ? parent->m_hWnd : nullptr;
    const bool fromMainWindow = owner == nullptr;
    if (fromMainWindow) {
        CWnd* main = AfxGetMainWnd();
        owner = main ? main->m_hWnd : nullptr;
    }
    // A pop-up cannot be owned by a child window.
    while (owner && (::GetWindowLongPtrA(owner, GWL_STYLE) & WS_CHILD)) {
        owner = ::GetParent(owner);
    }
    // Over the main window's dialog that is open now, if any, so that nested
    // dialogs stack and each re-enables the one below it.
    if (owner && fromMainWindow) {
        owner = ::GetLastActivePopup(owner);
    }
    return owner;
}

INT_PTR CDialog::DoModal()
{
    if (m_hWnd) {
        return -1;
    }
    HINSTANCE instance = AfxGetResourceHandle();
    HRSRC resource = ::FindResourceA(instance, MAKEINTRESOURCEA(m_nIDTemplate), MAKEINTRESOURCEA(5) /* RT_DIALOG */);
    HGLOBAL loaded = resource ? ::LoadResource(instance, resource) : nullptr;
    const auto* dialogTemplate = loaded ? static_cast<LPCDLGTEMPLATEA>(::LockResource(loaded)) : nullptr;
    if (!dialogTemplate) {
        return -1;
    }
    AfxInitCommonControls();

    HWND owner = FindOwner(m_pParentWnd);
    m_bModalRunning = true;
    m_nModalResult = -1;
    HWND window = ::CreateDialogIndirectParamA(instance, dialogTemplate, owner, &CDialog::DialogProc,
                                               reinterpret_cast<LPARAM>(this));
    if (!window) {
        m_bModalRunning = false;
        Detach();
        return -1;
    }
    const bool disabledOwner = owner && ::IsWindowEnabled(owner);
    if (disabledOwner) {
        ::EnableWindow(owner, FALSE);
    }
    if (m_bModalRunning && !(GetStyle() & WS_VISIBLE)) {
        ShowWindow(SW_SHOWNORMAL);
    }

    RunModalLoop();

    // The owner comes back before the dialog goes, so that it is activated
    // instead of some other program's window.
    if (disabledOwner) {
        ::EnableWindow(owner, TRUE);
    }
    if (::IsWindow(window)) {
        if (owner && ::GetActiveWindow() == window) {
            ::SetActiveWindow(owner);
        }
        ::SetWindowPos(window, nullptr, 0, 0, 0, 0,
                       SWP_HIDEWINDOW | SWP_NOSIZE | SWP_NOMOVE | SWP_NOACTIVATE | SWP_NOZORDER);
        ::DestroyWindow(window);
    }
    if (m_hWnd) {
        Detach();
    }
    m_bModalRunning = false;
    return m_nModalResult;
}

BOOL CDialog::RunModalLoop()
{
    HWND window = m_hWnd;
    MSG msg;
    while (m_bModalRunning && ::IsWindow(window)) {
        const BOOL got = ::GetMessageA(&msg, nullptr, 0, 0);
        if (got == -1) {
            m_nModalResult = -1;
            break;
        }
        if (got == 0) {
            // WM_QUIT ends every loop: pass it on to the one outside.
            ::PostQuitMessage(static_cast<int>(msg.wParam));
            m_nModalResult = -1;
            break;
        }
        if (!AfxPreTranslateMessage(&msg)) {
            ::TranslateMessage(&msg);
            ::DispatchMessageA(&msg);
        }
    }
    return TRUE;
}

INT_PTR CALLBACK CDialog::DialogProc(HWND window, UINT message, WPARAM, LPARAM lParam)
{
    // Only the start goes through here; afterwards the window runs through
    // AfxWindowProc and this procedure leaves everything to the dialog manager.
    if (message != WM_INITDIALOG) {
        return FALSE;
    }
    auto* dialog = reinterpret_cast<CDialog*>(lParam);
    if (!dialog || dialog->m_hWnd || !dialog->SubclassWindow(window)) {
        return TRUE;
    }
    try {
        return dialog->OnInitDialog();
    } catch (...) {
        return TRUE;
    }
}

BOOL CDialog::OnInitDialog()
{
    UpdateData(FALSE);
    return TRUE;
}

void CDialog::OnOK()
{
    if (!UpdateData(TRUE)) {
        return;
    }
    EndDialog(IDOK);
}

void CDialog::OnCancel()
{
    EndDialog(IDCANCEL);
}

void CDialog::EndDialog(int result)
{
    m_nModalResult = result;
    m_bModalRunning = false;
    if (m_hWnd) {
        // Wakes the loop in case this came from outside a dispatched message.
        ::PostMessageA(m_hWnd, WM_NULL, 0, 0);
    }
}

BOOL CDialog::PreTranslateMessage(MSG* msg)
{
    if (msg->message < WM_KEYFIRST || msg->message > WM_KEYLAST) {
        return FALSE;
    }
    if (msg->hwnd != m_hWnd && !::IsChild(m_hWnd, msg->hwnd)) {
        return FALSE;
    }
    return ::IsDialogMessageA(m_hWnd, msg);
}

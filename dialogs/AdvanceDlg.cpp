/*
 * A modal dialog for choosing the server address. The caller sets m_dwDefaultIP and m_dwUserIP
 * before DoModal and reads m_dwUserIP after IDOK. OnInitDialog places the controls of the one tab
 * page, sets the radio buttons from m_dwUserIP, gives labels their fonts and skins the buttons.
 * The radio buttons switch the address control between showing the default (disabled) and an
 * editable address, and OnOK reads the control back into m_dwUserIP.
 */
#include "AdvanceDlg.h"

#include "CDataExchange.h"
#include "DrawingRoutines.h"
#include "SkinFaces.h"
#include "resource.h"

BEGIN_MESSAGE_MAP(CAdvanceDlg, CDialog)
ON_WM_CTLCOLOR()
ON_NOTIFY(TCN_SELCHANGE, IDC_TAB, &CAdvanceDlg::OnSelchangeTab)
ON_BN_CLICKED(IDC_USE_DEFAULT_IP, &CAdvanceDlg::OnUseDefaultIP)
ON_BN_CLICKED(IDC_SPECIFY_IP, &CAdvanceDlg::OnSpecifyIP)
END_MESSAGE_MAP()

CAdvanceDlg::CAdvanceDlg(CWnd* parent) : CDialog(IDD_ADVANCE_DIALOG, parent) {}

BOOL CAdvanceDlg::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    return CDialog::OnNotify(wParam, lParam, result);
}

BOOL CAdvanceDlg::PreTranslateMessage(MSG* msg)
{
    // Enter and Esc keep their dialog meaning here: OK and Cancel.
    return CDialog::PreTranslateMessage(msg);
}

void CAdvanceDlg::DoDataExchange(CDataExchange* dx)
{
    CDialog::DoDataExchange(dx);
    DDX_Control(dx, IDC_IPADDRESS, m_ipAddress);
    DDX_Control(dx, IDOK, m_btnOK);
    DDX_Control(dx, IDCANCEL, m_btnCancel);
    DDX_Control(dx, IDC_TAB, m_tabCtrl);
}

BOOL CAdvanceDlg::OnInitDialog()
{
    // The base call runs DoDataExchange and attaches the controls. The layout and SetCaption need
    // those windows, so it must come first.
    CDialog::OnInitDialog();
    LayoutPage();
    InitSkinButtons();
    // FALSE shows the page's controls.
    ShowPage(FALSE);
    return TRUE;
}

void CAdvanceDlg::LayoutPage()
{
    m_tabCtrl.InsertItem(0, "Change Server IP");

    struct Placement {
        int id;
        int left, top, width, height;
    };
    // Pixel rectangles in the client area; they fit the page inside the tab.
    static constexpr Placement kPlacements[] = {
        {IDC_TAB, 8, 8, 360, 200},       {IDC_USE_DEFAULT_IP, 75, 60, 200, 20},  {IDC_SPECIFY_IP, 75, 80, 200, 20},
        {IDC_NOTE_IP, 88, 100, 200, 60}, {IDC_LABEL_SERVER_IP, 75, 130, 90, 20}, {IDC_IPADDRESS, 75, 155, 200, 20},
    };
    for (const auto& p : kPlacements) {
        // A control missing from the resource is skipped.
        if (CWnd* control = GetDlgItem(p.id)) {
            control->MoveWindow(p.left, p.top, p.width, p.height, TRUE);
        }
    }

    // 0 means no user address. Then "use default" is checked and the disabled control shows the
    // default.
    const bool hasUserIP = m_dwUserIP != 0;
    SendDlgItemMessage(IDC_USE_DEFAULT_IP, BM_SETCHECK, hasUserIP ? BST_UNCHECKED : BST_CHECKED);
    SendDlgItemMessage(IDC_SPECIFY_IP, BM_SETCHECK, hasUserIP ? BST_CHECKED : BST_UNCHECKED);
    m_ipAddress.EnableWindow(hasUserIP ? TRUE : FALSE);
    m_ipAddress.SetAddress(hasUserIP ? m_dwUserIP : m_dwDefaultIP);

    // The fonts are members, so they outlive the controls that use them.
    SetDlgItemFont(this, IDC_IPADDRESS, &m_fontIP, 12, TRUE, FALSE, FALSE);
    SetDlgItemFont(this, IDC_NOTE_IP, &m_fontNote, 11, FALSE, FALSE, FALSE);
    SetDlgItemFont(this, IDC_LABEL_SERVER_IP, &m_fontLabel, 12, TRUE, FALSE, FALSE);
}

void CAdvanceDlg::InitSkinButtons()
{
    // The OK button reads "Test": confirming the choice runs the test at once.
    ApplySkinFaces({{&m_btnOK, "Test"}, {&m_btnCancel, "Cancel"}});
}

void CAdvanceDlg::ShowPage(BOOL hide)
{
    static constexpr int kPageControls[] = {IDC_USE_DEFAULT_IP, IDC_SPECIFY_IP, IDC_NOTE_IP, IDC_LABEL_SERVER_IP,
                                            IDC_IPADDRESS};
    for (int id : kPageControls) {
        if (CWnd* control = GetDlgItem(id)) {
            control->ShowWindow(hide ? SW_HIDE : SW_SHOWNORMAL);
        }
    }
}

HBRUSH CAdvanceDlg::OnCtlColor(CDC* dc, CWnd* wnd, UINT ctlColor)
{
    HBRUSH brush = CDialog::OnCtlColor(dc, wnd, ctlColor);
    // Text of these controls is drawn without a background box, while the dialog's brush is kept.
    dc->SetBkMode(TRANSPARENT);
    return brush;
}

void CAdvanceDlg::OnSelchangeTab(NMHDR* /*header*/, LRESULT* result)
{
    // The one page never changes.
    *result = 0;
}

void CAdvanceDlg::OnUseDefaultIP()
{
    m_ipAddress.EnableWindow(FALSE);
    m_ipAddress.SetAddress(m_dwDefaultIP);
}

void CAdvanceDlg::OnSpecifyIP()
{
    m_ipAddress.EnableWindow(TRUE);
    // The control goes back to an earlier user address if there is one, or else starts from the
    // default.
    m_ipAddress.SetAddress(m_dwUserIP != 0 ? m_dwUserIP : m_dwDefaultIP);
    m_ipAddress.SetFocus();
}

void CAdvanceDlg::OnOK()
{
    // With "use default" checked, the disabled control holds the default, so m_dwUserIP becomes
    // that non-zero number.
    m_ipAddress.GetAddress(m_dwUserIP);
    CDialog::OnOK();
}

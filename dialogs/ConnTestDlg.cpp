/*
 * The main window of the connectivity test. It holds the default and current server addresses
 * loaded from the saved settings, four skin buttons, bold labels and a log box bound to TestLog.
 * Test and Advanced start m_testRun. The dialog forwards its timer and socket messages to the run,
 * and the run calls back through the TestRunOwner methods to refresh the log, the buttons and the
 * verdict. Report opens a mail link built from the last log and the user's text.
 */
#include <winsock2.h>

#include "ConnTestDlg.h"

#include "AboutDlg.h"
#include "AdvanceDlg.h"
#include "AfxGlobals.h"
#include "AnsiText.h"
#include "CDataExchange.h"
#include "CPaintDC.h"
#include "DrawingRoutines.h"
#include "ReportUrl.h"
#include "ResultDlg.h"
#include "SkinFaces.h"
#include "resource.h"

#include <shellapi.h>

namespace {

constexpr const char* kTitle = "Talvora Connectivity Test";
constexpr int kLabelPoints = 12;

// Dotted text to the IP address control's number (first field most
// significant); text that inet_addr rejects becomes 255.255.255.255.
DWORD AddressNumber(const CString& dotted)
{
    return ntohl(inet_addr(dotted));
}

CString AddressText(DWORD number)
{
    in_addr address{};
    address.s_addr = htonl(number);
    return CString(inet_ntoa(address));
}

} // namespace

BEGIN_MESSAGE_MAP(CConnTestDlg, CDialog)
ON_WM_SYSCOMMAND()
ON_WM_PAINT()
ON_WM_QUERYDRAGICON()
ON_BN_CLICKED(IDC_TEST, &CConnTestDlg::OnTest)
ON_WM_TIMER()
ON_WM_DESTROY()
ON_BN_CLICKED(IDC_ADVANCED, &CConnTestDlg::OnAdvanced)
ON_BN_CLICKED(IDC_REPORT, &CConnTestDlg::OnReport)
ON_WM_CTLCOLOR()
ON_BN_CLICKED(IDC_EXIT, &CConnTestDlg::OnExit)
ON_WM_CLOSE()
ON_MESSAGE(WM_SOCKET_NOTIFY, &CConnTestDlg::OnSocketNotify)
END_MESSAGE_MAP()

CConnTestDlg::CConnTestDlg(CWnd* parent)
    : CDialog(IDD_CONNTEST_DIALOG, parent),
      m_hIcon(::LoadIconA(AfxGetResourceHandle(), MAKEINTRESOURCEA(IDR_MAINFRAME))),
      m_testRun(*this, m_sockets, TestLog)
{
    // Before the window exists, and on a first start before the file does:
    // then the built-in default applies.
    LoadUserDefinedIP(m_strDefaultIP, m_strServerIP);
}

void CConnTestDlg::DoDataExchange(CDataExchange* dx)
{
    CDialog::DoDataExchange(dx);
    DDX_Control(dx, IDC_EXIT, m_btnExit);
    DDX_Control(dx, IDC_ADVANCED, m_btnAdvanced);
    DDX_Control(dx, IDC_TEST, m_btnTest);
    DDX_Control(dx, IDC_REPORT, m_btnReport);
    // The log box shows TestLog only when ShowLog calls UpdateData(FALSE).
    DDX_Text(dx, IDC_LOG, TestLog);
}

BOOL CConnTestDlg::PreTranslateMessage(MSG* msg)
{
    // Esc must not close the program and Enter must not press a button, also
    // when the focus is in the e-mail box.
    if (msg->message == WM_KEYDOWN && (msg->wParam == VK_ESCAPE || msg->wParam == VK_RETURN)) {
        // Returning TRUE drops the key before any dialog handling sees it.
        return TRUE;
    }
    return CDialog::PreTranslateMessage(msg);
}

BOOL CConnTestDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    AddAboutMenuItem();
    SetIcon(m_hIcon, TRUE);
    SetIcon(m_hIcon, FALSE);
    SetWindowText(kTitle);
    InitSkinButtons();
    InitLabelFonts();
    UpdateButtons();
    CreateDefaultConfigFile();
    return TRUE;
}

void CConnTestDlg::AddAboutMenuItem()
{
    CMenu* systemMenu = GetSystemMenu(FALSE);
    if (systemMenu == nullptr) {
        return;
    }
    char text[256] = {};
    // Without the string resource, no menu item is added.
    if (::LoadStringA(AfxGetResourceHandle(), IDS_ABOUTBOX, text, sizeof text) <= 0 || text[0] == '\0') {
        return;
    }
    systemMenu->AppendMenu(MF_SEPARATOR);
    systemMenu->AppendMenu(MF_STRING, IDM_ABOUTBOX, text);
}

void CConnTestDlg::InitSkinButtons()
{
    ApplySkinFaces(
        {{&m_btnReport, "Report"}, {&m_btnTest, "Test"}, {&m_btnAdvanced, "Advanced"}, {&m_btnExit, "Exit"}});
}

void CConnTestDlg::InitLabelFonts()
{
    static constexpr int kBoldLabels[kLabelCount] = {IDC_LABEL_START, IDC_LABEL_ADVANCED, IDC_LABEL_REPORT,
                                                     IDC_LABEL_NOTE, IDC_LABEL_EMAIL};
    for (int i = 0; i < kLabelCount; ++i) {
        // The fonts live in m_labelFont, so each label's font lasts as long as the dialog.
        SetDlgItemFont(this, kBoldLabels[i], &m_labelFont[i], kLabelPoints, TRUE, FALSE, FALSE);
    }
}

void CConnTestDlg::OnSysCommand(UINT id, LPARAM lParam)
{
    // The system uses the low four bits of system command ids, so they are masked off before
    // comparing.
    if ((id & 0xFFF0) == IDM_ABOUTBOX) {
        CAboutDlg about;
        about.DoModal();
        return;
    }
    CDialog::OnSysCommand(id, lParam);
}

void CConnTestDlg::OnPaint()
{
    if (!IsIconic()) {
        CDialog::OnPaint();
        return;
    }
    CPaintDC dc(this);
    SendMessage(WM_ICONERASEBKGND, reinterpret_cast<WPARAM>(dc.GetSafeHdc()), 0);
    const int cxIcon = ::GetSystemMetrics(SM_CXICON);
    const int cyIcon = ::GetSystemMetrics(SM_CYICON);
    RECT rect{};
    GetClientRect(&rect);
    // The +1 rounds the half up when centring the icon in the minimised window.
    const int x = (rect.right - rect.left - cxIcon + 1) / 2;
    const int y = (rect.bottom - rect.top - cyIcon + 1) / 2;
    dc.DrawIcon(x, y, m_hIcon);
}

HCURSOR CConnTestDlg::OnQueryDragIcon()
{
    return static_cast<HCURSOR>(m_hIcon);
}

void CConnTestDlg::OnTest()
{
    // Test starts a run in the running state, while Advanced starts one in the running-again
    // state.
    m_testRun.Start(TEST_STATE_RUNNING, m_strServerIP, m_nServerPort, m_nLocalPort);
}

void CConnTestDlg::OnTimer(UINT_PTR id)
{
    m_testRun.OnTimer(static_cast<unsigned>(id));
    CDialog::OnTimer(id);
}

void CConnTestDlg::OnDestroy()
{
    CDialog::OnDestroy();
}

void CConnTestDlg::OnAdvanced()
{
    CAdvanceDlg dlg;
    dlg.m_dwDefaultIP = AddressNumber(m_strDefaultIP);
    // When the server is the default, m_dwUserIP stays 0 and the dialog checks "use default".
    if (m_strServerIP.CompareNoCase(m_strDefaultIP) != 0) {
        dlg.m_dwUserIP = AddressNumber(m_strServerIP);
    }
    if (dlg.DoModal() != IDOK) {
        return;
    }
    // Choosing the default yields the default's text, so the server is the default again. The
    // choice is saved and tested at once.
    m_strServerIP = AddressText(dlg.m_dwUserIP);
    SaveUserDefinedIP(m_strServerIP);
    m_testRun.Start(TEST_STATE_RUNNING_AGAIN, m_strServerIP, m_nServerPort, m_nLocalPort);
}

void CConnTestDlg::OnReport()
{
    static const CString supportAddress("support@talvora.example");
    CString userText;
    GetDlgItemText(IDC_EMAIL, userText);
    // The log as the run last wrote it, not the log box.
    const std::string url = BuildReportUrl(supportAddress.str(), AnsiToUtf8(TestLog.str()), AnsiToUtf8(userText.str()));
    ::ShellExecuteA(nullptr, nullptr, url.c_str(), nullptr, nullptr, SW_SHOW);
}

HBRUSH CConnTestDlg::OnCtlColor(CDC* dc, CWnd* wnd, UINT ctlColor)
{
    return CDialog::OnCtlColor(dc, wnd, ctlColor);
}

void CConnTestDlg::OnExit()
{
    // Exit closes the modal dialog like Cancel, since Esc is swallowed.
    CDialog::OnCancel();
}

void CConnTestDlg::OnClose()
{
    // The run is told before the window closes.
    m_testRun.OnClose();
    CDialog::OnClose();
}

LRESULT CConnTestDlg::OnSocketNotify(WPARAM wParam, LPARAM lParam)
{
    // The socket handle comes in wParam and the event word in lParam.
    m_testRun.OnSocketNotify(static_cast<SocketHandle>(wParam), static_cast<std::uint32_t>(lParam));
    return 0;
}

// TestRunOwner.

void CConnTestDlg::ShowLog()
{
    UpdateData(FALSE);
}

void CConnTestDlg::ScrollLogToEnd()
{
    const LRESULT lines = SendDlgItemMessage(IDC_LOG, EM_GETLINECOUNT);
    // Scrolling by the whole line count reaches the last line.
    SendDlgItemMessage(IDC_LOG, EM_LINESCROLL, 0, lines);
    if (CWnd* test = GetDlgItem(IDC_TEST)) {
        test->SetFocus();
    }
}

void CConnTestDlg::UpdateButtons()
{
    // The order matters. Idle or passed enables the first two, and failed or aborted enables all
    // four.
    static constexpr int kControls[] = {IDC_TEST, IDC_ADVANCED, IDC_REPORT, IDC_EMAIL};
    for (int id : kControls) {
        if (CWnd* control = GetDlgItem(id)) {
            control->EnableWindow(FALSE);
        }
    }
    int enabledCount = 0;
    switch (m_testRun.GetState()) {
    case TEST_STATE_IDLE:
    case TEST_STATE_PASSED:
        enabledCount = 2; // Test, Advanced
        break;
    case TEST_STATE_FAILED:
    case TEST_STATE_ABORTED:
        enabledCount = 4; // and Report, e-mail box
        break;
    default:
        break; // running, or unknown: nothing
    }
    for (int i = 0; i < enabledCount; ++i) {
        if (CWnd* control = GetDlgItem(kControls[i])) {
            control->EnableWindow(TRUE);
        }
    }
}

void CConnTestDlg::EnableRestart()
{
    // Only Test and Advanced are turned back on. Report and the e-mail box keep their state.
    for (int id : {IDC_TEST, IDC_ADVANCED}) {
        if (CWnd* control = GetDlgItem(id)) {
            control->EnableWindow(TRUE);
        }
    }
}

void CConnTestDlg::ShowVerdict(int verdict)
{
    CResultDlg dlg(verdict, nullptr);
    // The verdict box is modal, so the caller waits until it is closed.
    dlg.DoModal();
}

void CConnTestDlg::StartTimer(unsigned id, unsigned periodMs)
{
    SetTimer(id, periodMs, nullptr);
}

void CConnTestDlg::StopTimer(unsigned id)
{
    KillTimer(id);
}

NotifyTarget CConnTestDlg::NotifyWindow()
{
    // Socket notifications are posted to this window as WM_SOCKET_NOTIFY.
    return reinterpret_cast<NotifyTarget>(m_hWnd);
}

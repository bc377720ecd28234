#include "ConnTestApp.h"

#include "AfxGlobals.h"
#include "ConnTestDlg.h"

CConnTestApp theApp;

BEGIN_MESSAGE_MAP(CConnTestApp, CWinApp)
ON_COMMAND(ID_HELP, &CWinApp::OnHelp)
END_MESSAGE_MAP()

BOOL CConnTestApp::InitInstance()
{
    AfxEnableControlContainer();
    Enable3dControlsStatic();

    CConnTestDlg dlg;
    m_pMainWnd = &dlg;
    dlg.DoModal();
    m_pMainWnd = nullptr;

    // FALSE: no application message loop follows, the program ends here.
    return FALSE;
}

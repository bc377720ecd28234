// Shows the skin button demo: `skin_button_demo [milliseconds]` closes it
// after that long, otherwise it stays until closed.

#include <cstdlib>

#include "CWinApp.h"
#include "SkinDemoDlg.h"

class SkinDemoApp : public CWinApp {
public:
    BOOL InitInstance() override
    {
        Enable3dControlsStatic();
        SkinDemoDlg dlg;
        if (__argc > 1) {
            dlg.m_nCloseAfterMs = static_cast<UINT>(std::strtoul(__argv[1], nullptr, 10));
        }
        m_pMainWnd = &dlg;
        dlg.DoModal();
        m_pMainWnd = nullptr;
        return FALSE;
    }
};

SkinDemoApp theApp;

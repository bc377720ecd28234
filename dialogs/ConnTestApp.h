#pragma once

// The application: runs the main window as one modal dialog and ends when
// it closes.

#include "CWinApp.h"

class CConnTestApp : public CWinApp {
public:
    CConnTestApp() = default;
    ~CConnTestApp() override = default;

    BOOL InitInstance() override;

protected:
    DECLARE_MESSAGE_MAP()
};

extern CConnTestApp theApp;

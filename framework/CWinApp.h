#pragma once

// The application object. Its constructor registers it as the one
// application; the program's entry point (WinMain here) runs AfxRunApplication,
// which calls InitInstance and, when that returns TRUE, Run.

#include "AfxGlobals.h"
#include "CCmdTarget.h"
#include "CString.h"

#ifndef ID_HELP
#define ID_HELP 0xE146
#endif

class CWnd;

class CWinApp : public CCmdTarget {
public:
    // Without a name the module's file name (without extension) is used.
    explicit CWinApp(const char* appName = nullptr);
    ~CWinApp() override;

    virtual BOOL InitInstance();
    // The thread's message loop, for applications that do not end in InitInstance.
    virtual int Run();
    virtual int ExitInstance();

    // Common-control initialisation; the 3D look needs nothing more today.
    BOOL Enable3dControlsStatic();
    // Help is not provided; the command is accepted and ignored.
    void OnHelp();

    CWnd* m_pMainWnd = nullptr;
    HINSTANCE m_hInstance = nullptr;
    const char* m_pszAppName = nullptr;

private:
    CString m_strAppName;
};

// Runs the application object: InitInstance, then Run or ExitInstance.
// Returns the program's exit code; -1 without an application object.
int AfxRunApplication(HINSTANCE instance, HINSTANCE previous, LPSTR commandLine, int showCommand);

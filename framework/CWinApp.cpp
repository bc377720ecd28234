/*
 * Holds the process-wide application object and resource handle, and drives start-up. WinMain
 * passes to AfxRunApplication, which calls InitInstance and then either ExitInstance or Run. Run's
 * loop offers each message to AfxPreTranslateMessage before translating and dispatching it, as the
 * dialog loop does. Instance and resource lookups fall back to the executable's module handle when
 * nothing has been set.
 */
#include "CWinApp.h"

#include "CWnd.h"

#include <commctrl.h>

namespace {

// Set by the first CWinApp constructed and cleared only by that same object's destructor.
CWinApp* g_app = nullptr;
// Null means resources come from the instance handle.
HINSTANCE g_resourceHandle = nullptr;

CString ModuleBaseName()
{
    char path[MAX_PATH] = {};
    const DWORD length = ::GetModuleFileNameA(nullptr, path, MAX_PATH);
    // A failed call, or a path cut at MAX_PATH, gives an empty name rather than a partial one.
    CString name(path, static_cast<int>(length < MAX_PATH ? length : 0));
    int slash = -1;
    for (int i = 0; i < name.GetLength(); ++i) {
        if (name.GetAt(i) == '\\' || name.GetAt(i) == '/') {
            slash = i;
        }
    }
    // slash + 1 is 0 when there is no separator, keeping the whole name; C:\bin\tool.exe becomes
    // tool.exe here.
    name = name.Mid(slash + 1);
    int dot = -1;
    for (int i = 0; i < name.GetLength(); ++i) {
        if (name.GetAt(i) == '.') {
            dot = i;
        }
    }
    // Cuts at the last dot, so tool.exe gives tool and a.b.c gives a.b; dot > 0 keeps a name whose
    // only dot comes first, such as .cfg, whole.
    return dot > 0 ? name.Left(dot) : name;
}

} // namespace

CWinApp* AfxGetApp()
{
    return g_app;
}

CWnd* AfxGetMainWnd()
{
    return g_app ? g_app->m_pMainWnd : nullptr;
}

HINSTANCE AfxGetInstanceHandle()
{
    return g_app && g_app->m_hInstance ? g_app->m_hInstance : ::GetModuleHandleA(nullptr);
}

HINSTANCE AfxGetResourceHandle()
{
    return g_resourceHandle ? g_resourceHandle : AfxGetInstanceHandle();
}

void AfxSetResourceHandle(HINSTANCE instance)
{
    g_resourceHandle = instance;
}

void AfxEnableControlContainer() {}

BOOL AfxInitCommonControls()
{
    // Remains FALSE after a failed initialisation, so the next call tries again.
    static BOOL initialised = FALSE;
    if (!initialised) {
        INITCOMMONCONTROLSEX classes{};
        classes.dwSize = sizeof(classes);
        classes.dwICC = ICC_WIN95_CLASSES | ICC_INTERNET_CLASSES | ICC_TAB_CLASSES | ICC_STANDARD_CLASSES;
        initialised = ::InitCommonControlsEx(&classes);
    }
    return initialised;
}

CWinApp::CWinApp(const char* appName)
{
    // One application per process; a second object does not replace the first.
    if (!g_app) {
        g_app = this;
    }
    // The module handle stands until AfxRunApplication replaces it with the instance WinMain
    // received.
    m_hInstance = ::GetModuleHandleA(nullptr);
    m_strAppName = appName ? CString(appName) : ModuleBaseName();
    // Points into m_strAppName, so it is valid only as long as this object.
    m_pszAppName = m_strAppName;
}

CWinApp::~CWinApp()
{
    if (g_app == this) {
        g_app = nullptr;
    }
}

BOOL CWinApp::InitInstance()
{
    return FALSE;
}

int CWinApp::Run()
{
    MSG msg;
    for (;;) {
        const BOOL got = ::GetMessageA(&msg, nullptr, 0, 0);
        // 0 means WM_QUIT and -1 an error; either ends the loop.
        if (got == 0 || got == -1) {
            break;
        }
        if (!AfxPreTranslateMessage(&msg)) {
            ::TranslateMessage(&msg);
            ::DispatchMessageA(&msg);
        }
    }
    ExitInstance();
    // After WM_QUIT, wParam holds the code given to PostQuitMessage; ExitInstance's own return
    // value is not used here.
    return static_cast<int>(msg.wParam);
}

int CWinApp::ExitInstance()
{
    return 0;
}

BOOL CWinApp::Enable3dControlsStatic()
{
    return AfxInitCommonControls();
}

void CWinApp::OnHelp() {}

int AfxRunApplication(HINSTANCE instance, HINSTANCE, LPSTR, int)
{
    CWinApp* app = AfxGetApp();
    if (!app) {
        return -1;
    }
    if (instance) {
        app->m_hInstance = instance;
    }
    // When InitInstance returns FALSE, the program ends with ExitInstance's code and Run's loop
    // never starts.
    if (!app->InitInstance()) {
        return app->ExitInstance();
    }
    return app->Run();
}

// The program's entry point; test executables bring their own main and never call it.
int WINAPI WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR commandLine, int showCommand)
{
    return AfxRunApplication(instance, previous, commandLine, showCommand);
}

#pragma once

#include "Framework.h"

// The test executable's application object (one per process, as in a program).
class LayerTestApp : public CWinApp {
public:
    LayerTestApp() : CWinApp(nullptr) {}
    BOOL InitInstance() override;
    int ExitInstance() override;
    void OnHelpCommand();

    int m_nInitCalls = 0;
    int m_nHelpCommands = 0;
    BOOL m_bInitResult = FALSE;
    int m_nExitCode = 0;

    DECLARE_MESSAGE_MAP()
};

LayerTestApp& TestApp();

// Pumps the thread's messages until `done` holds or `timeoutMs` passes.
template <typename Predicate> bool PumpUntil(Predicate done, DWORD timeoutMs = 3000)
{
    const DWORD start = ::GetTickCount();
    MSG msg;
    while (!done()) {
        if (::GetTickCount() - start > timeoutMs) {
            return false;
        }
        while (::PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            ::TranslateMessage(&msg);
            ::DispatchMessageA(&msg);
        }
        ::Sleep(5);
    }
    return true;
}

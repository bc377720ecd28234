/*
 * Defines the process's one application object; its overrides only count calls and return values
 * the tests preset, and ID_HELP commands are routed to a counter.
 */
#include "LayerTestApp.h"

namespace {
LayerTestApp theTestApp;
}

BEGIN_MESSAGE_MAP(LayerTestApp, CWinApp)
ON_COMMAND(ID_HELP, &LayerTestApp::OnHelpCommand)
END_MESSAGE_MAP()

LayerTestApp& TestApp()
{
    return theTestApp;
}

BOOL LayerTestApp::InitInstance()
{
    ++m_nInitCalls;
    return m_bInitResult;
}

int LayerTestApp::ExitInstance()
{
    return m_nExitCode;
}

void LayerTestApp::OnHelpCommand()
{
    ++m_nHelpCommands;
}

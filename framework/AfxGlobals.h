#pragma once

// Process-wide state of the class layer: the application object, its main
// window and the module that holds the resources.

#include <windows.h>

class CWinApp;
class CWnd;

CWinApp* AfxGetApp();
CWnd* AfxGetMainWnd();
HINSTANCE AfxGetInstanceHandle();
// The module resources are loaded from: the application's module, or the
// executable when no application object exists (as in the tests).
HINSTANCE AfxGetResourceHandle();
void AfxSetResourceHandle(HINSTANCE instance);
// Control containment has nothing to host today; kept so start-up reads as usual.
void AfxEnableControlContainer();
// Registers the common control classes the dialog templates use (tab and IP
// address controls among them); safe to call any number of times.
BOOL AfxInitCommonControls();
// Offers `msg` to PreTranslateMessage of the target window and then of each
// parent up to its top-level window; TRUE when one of them took it.
BOOL AfxPreTranslateMessage(MSG* msg);

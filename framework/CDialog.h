#pragma once

// A dialog built from a template resource and run modally by DoModal with a
// message loop of its own: every message is offered first to
// PreTranslateMessage of the target window and its parents up to the dialog
// (the dialog's default runs IsDialogMessage), and only then translated and
// dispatched. The loop serves every window of the thread, so the owner's
// timers and socket messages keep flowing while a dialog is open.

#include "CWnd.h"

class CDialog : public CWnd {
public:
    explicit CDialog(UINT templateId, CWnd* parent = nullptr);
    ~CDialog() override;

    // Owner: the parent, else the application's main window (its last active
    // pop-up). The owner is disabled while the dialog runs and enabled again
    // before it goes, if it was enabled before. -1 when the template is
    // missing or the window cannot be created.
    virtual INT_PTR DoModal();
    // Puts the members into the controls (UpdateData(FALSE)); TRUE lets the
    // dialog manager set the focus.
    virtual BOOL OnInitDialog();
    // UpdateData(TRUE), then EndDialog(IDOK) when that succeeded.
    virtual void OnOK();
    virtual void OnCancel();
    // Ends the modal loop with `result` once the current message is handled.
    void EndDialog(int result);

    BOOL PreTranslateMessage(MSG* msg) override;

    UINT m_nIDTemplate;
    CWnd* m_pParentWnd;

protected:
    DECLARE_MESSAGE_MAP()

private:
    static INT_PTR CALLBACK DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    static HWND FindOwner(CWnd* parent);
    BOOL RunModalLoop();

    bool m_bModalRunning = false;
    INT_PTR m_nModalResult = -1;
};

#pragma once

// The demo dialog: four skin buttons set up the way the program's dialogs do
// it, over a dialog background of a colour of its own. Report is disabled to
// show the disabled face.

#include "CBrush.h"
#include "CDialog.h"
#include "CSkinButton.h"

class SkinDemoDlg : public CDialog {
public:
    static constexpr COLORREF kBackground = RGB(0, 128, 128);

    SkinDemoDlg();

    CSkinButton m_btnTest;
    CSkinButton m_btnAdvanced;
    CSkinButton m_btnReport;
    CSkinButton m_btnExit;
    // Closes the dialog after this many milliseconds when non-zero.
    UINT m_nCloseAfterMs = 0;

protected:
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    HBRUSH OnCtlColor(CDC* dc, CWnd* wnd, UINT ctlColor);
    void OnTimer(UINT_PTR id);
    DECLARE_MESSAGE_MAP()

private:
    CBrush m_background;
};

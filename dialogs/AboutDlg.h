#pragma once

// The About box: the program's name and version, closed by OK, Esc or the
// close box through the dialog defaults.

#include "CDialog.h"

class CAboutDlg : public CDialog {
public:
    CAboutDlg();
    ~CAboutDlg() override = default;

protected:
    void DoDataExchange(CDataExchange* dx) override;
};

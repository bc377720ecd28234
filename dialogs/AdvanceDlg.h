#pragma once

// Server selection: keep the built-in default server or type another IPv4
// address. Addresses are numbers with the first field most significant, as
// the IP address control shows them; 0 means "no user address".

#include "CDialog.h"
#include "CFont.h"
#include "CIPAddressCtrl.h"
#include "CSkinButton.h"
#include "CTabCtrl.h"

class CAdvanceDlg : public CDialog {
public:
    explicit CAdvanceDlg(CWnd* parent = nullptr);
    ~CAdvanceDlg() override = default;

    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override;
    BOOL PreTranslateMessage(MSG* msg) override;
    BOOL OnInitDialog() override;
    // Takes whatever the address control holds, blank fields as 0.
    void OnOK() override;

    DWORD m_dwDefaultIP = 0;
    DWORD m_dwUserIP = 0;
    CFont m_fontIP;
    CFont m_fontNote;
    CFont m_fontLabel;
    CIPAddressCtrl m_ipAddress;
    CSkinButton m_btnOK;
    CSkinButton m_btnCancel;
    CTabCtrl m_tabCtrl;

protected:
    void DoDataExchange(CDataExchange* dx) override;

    void LayoutPage();
    void InitSkinButtons();
    void ShowPage(BOOL hide);

    HBRUSH OnCtlColor(CDC* dc, CWnd* wnd, UINT ctlColor);
    void OnSelchangeTab(NMHDR* header, LRESULT* result);
    void OnUseDefaultIP();
    void OnSpecifyIP();

    DECLARE_MESSAGE_MAP()
};

#pragma once

// The main window: explains the test, runs it (it owns the TestRun and
// answers its TestRunOwner calls), shows the log, opens the server
// selection, the problem report and the About box. It holds the settings
// values and routines as its CConnTestSettings base.

#include "CConnTestSettings.h"
#include "CDialog.h"
#include "CFont.h"
#include "CSkinButton.h"
#include "CString.h"
#include "TestRun.h"
#include "TestRunOwner.h"
#include "WinsockSocketLayer.h"

class CConnTestDlg : public CDialog, public TestRunOwner, public CConnTestSettings {
public:
    explicit CConnTestDlg(CWnd* parent = nullptr);
    ~CConnTestDlg() override = default;

    BOOL PreTranslateMessage(MSG* msg) override;
    BOOL OnInitDialog() override;

    // TestRunOwner.
    void ShowLog() override;
    void ScrollLogToEnd() override;
    void UpdateButtons() override;
    void EnableRestart() override;
    void ShowVerdict(int verdict) override;
    void StartTimer(unsigned id, unsigned periodMs) override;
    void StopTimer(unsigned id) override;
    NotifyTarget NotifyWindow() override;

    static constexpr int kLabelCount = 5;
    CFont m_labelFont[kLabelCount];
    CSkinButton m_btnExit;
    CSkinButton m_btnAdvanced;
    CSkinButton m_btnTest;
    CSkinButton m_btnReport;
    CString TestLog;
    HICON m_hIcon;

protected:
    void DoDataExchange(CDataExchange* dx) override;

    void OnSysCommand(UINT id, LPARAM lParam);
    void OnPaint();
    HCURSOR OnQueryDragIcon();
    void OnTest();
    void OnTimer(UINT_PTR id);
    void OnDestroy();
    void OnAdvanced();
    void OnReport();
    HBRUSH OnCtlColor(CDC* dc, CWnd* wnd, UINT ctlColor);
    void OnExit();
    void OnClose();
    LRESULT OnSocketNotify(WPARAM wParam, LPARAM lParam);

    DECLARE_MESSAGE_MAP()

private:
    void AddAboutMenuItem();
    void InitSkinButtons();
    void InitLabelFonts();

    WinsockSocketLayer m_sockets;

public:
    // After the socket layer, which it uses.
    TestRun m_testRun;
};

/*
 * Shows the verdict of a finished test. The constructor stores the code, OnInitDialog titles the
 * window and fills the word and comment controls from a four-entry table, and the OK button closes
 * the dialog. A code outside 0 to 3 gives empty text rather than reading past the table.
 */
#include "ResultDlg.h"

#include "resource.h"

namespace {

struct VerdictText {
    const char* word;
    const char* comment;
};

constexpr VerdictText kVerdicts[] = {
    {"GO", "Congratulations! Talvora will work in your network environment."},
    {"MAYBE", "Test program connects with Talvora Server successfully but fails to connect with Talvora, customers can "
              "connect with registered users fluently, but may not be able to connect with other users failed to pass "
              "this kind of test."},
    {"MAYBE", "Test program connects with Talvora Server successfully but the connectivity test server is maybe down. "
              "Talvora connectivity cannot be decided under such circumstance."},
    {"NO GO", "Sorry! Talvora will not work in your network environment."},
};

} // namespace

// The OK button goes straight to CDialog::OnOK, which closes the dialog.
BEGIN_MESSAGE_MAP(CResultDlg, CDialog)
ON_BN_CLICKED(IDC_RESULT_OK, &CDialog::OnOK)
END_MESSAGE_MAP()

CResultDlg::CResultDlg(std::int32_t verdict, CWnd* parent) : CDialog(IDD_RESULT_DIALOG, parent), m_verdict(verdict) {}

const char* CResultDlg::VerdictWord(std::int32_t verdict)
{
    // Codes 1 and 2 share the word MAYBE but have different comments.
    return verdict >= 0 && verdict < 4 ? kVerdicts[verdict].word : "";
}

const char* CResultDlg::VerdictComment(std::int32_t verdict)
{
    return verdict >= 0 && verdict < 4 ? kVerdicts[verdict].comment : "";
}

void CResultDlg::DoDataExchange(CDataExchange* dx)
{
    CDialog::DoDataExchange(dx);
}

BOOL CResultDlg::OnInitDialog()
{
    // Base first, so the controls exist before their text is set.
    CDialog::OnInitDialog();
    SetWindowText("Test Result");
    SetDlgItemText(IDC_RESULT_WORD, VerdictWord(m_verdict));
    SetDlgItemText(IDC_RESULT_COMMENT, VerdictComment(m_verdict));
    // TRUE lets the system give focus to the first control.
    return TRUE;
}

#pragma once

// The verdict of a finished test: a word (GO, MAYBE, NO GO) and a comment.

#include "CDialog.h"

#include <cstdint>

class CResultDlg : public CDialog {
public:
    // verdict: the TestVerdict code (0 GO, 1 and 2 MAYBE, 3 NO GO).
    explicit CResultDlg(std::int32_t verdict, CWnd* parent = nullptr);
    ~CResultDlg() override = default;

    // The word and comment for a code; both empty for a code outside 0 to 3.
    static const char* VerdictWord(std::int32_t verdict);
    static const char* VerdictComment(std::int32_t verdict);

    BOOL OnInitDialog() override;

    std::int32_t m_verdict;

protected:
    void DoDataExchange(CDataExchange* dx) override;

    DECLARE_MESSAGE_MAP()
};

// The result dialog run modally in this process: a thread timer plays the
// user, reads what the dialog shows and presses its OK button.

#include "ResultDlg.h"
#include "resource.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct Seen {
    std::string title, word, comment;
    bool found = false;
};
Seen g_seen;

std::string ItemText(HWND dialog, int id)
{
    char text[1024] = {};
    GetDlgItemTextA(dialog, id, text, sizeof text);
    return text;
}

void CALLBACK PlayUser(HWND, UINT, UINT_PTR timer, DWORD)
{
    // This thread's dialog only: other tests may show their own at the same time.
    HWND dialog = nullptr;
    EnumThreadWindows(
        GetCurrentThreadId(),
        [](HWND window, LPARAM found) -> BOOL {
            char title[64] = {};
            GetWindowTextA(window, title, sizeof title);
            if (std::string(title) == "Test Result" && IsWindowVisible(window)) {
                *reinterpret_cast<HWND*>(found) = window;
                return FALSE;
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&dialog));
    if (!dialog) {
        return; // not up yet: the next tick looks again
    }
    KillTimer(nullptr, timer);
    char title[128] = {};
    GetWindowTextA(dialog, title, sizeof title);
    g_seen = {title, ItemText(dialog, IDC_RESULT_WORD), ItemText(dialog, IDC_RESULT_COMMENT), true};
    PostMessageA(GetDlgItem(dialog, IDC_RESULT_OK), BM_CLICK, 0, 0);
}

TEST(ResultDlg, ShowsWordAndCommentOfEachCode)
{
    struct Case {
        int code;
        const char* word;
        const char* commentStart; // empty: the comment must be empty
    };
    const Case cases[] = {
        {0, "GO", "Congratulations! Talvora will work"},
        {1, "MAYBE", "Test program connects with Talvora Server successfully but fails to connect with Talvora,"},
        {2, "MAYBE", "Test program connects with Talvora Server successfully but the connectivity test server"},
        {3, "NO GO", "Sorry! Talvora will not work"},
        {4, "", ""},
        {-1, "", ""},
        {1000, "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("verdict code " + std::to_string(c.code));
        g_seen = {};
        const UINT_PTR timer = SetTimer(nullptr, 0, 30, PlayUser);
        ASSERT_NE(timer, 0u);
        CResultDlg dlg(c.code);
        const INT_PTR result = dlg.DoModal();
        KillTimer(nullptr, timer);
        ASSERT_TRUE(g_seen.found) << "the dialog never showed";
        EXPECT_EQ(result, IDOK) << "its OK button (1047) ends it with IDOK";
        EXPECT_EQ(g_seen.title, "Test Result");
        EXPECT_EQ(g_seen.word, c.word);
        EXPECT_EQ(g_seen.comment.rfind(c.commentStart, 0), 0u) << g_seen.comment;
        if (c.commentStart[0] == '\0') {
            EXPECT_EQ(g_seen.comment, "") << "the template's \"None\" must be replaced";
        }
    }
}

} // namespace

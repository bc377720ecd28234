// The portable ANSI string: the operations the program uses, on both builds.

#include <gtest/gtest.h>

#include "CString.h"

namespace {

TEST(CStringTest, FormatReplacesTheContents)
{
    // Format discards the old contents instead of appending, and an empty result leaves the string
    // empty.
    CString text = "old";
    text.Format("%s:%d %c %u", "port", 2350, 'x', 80u);
    EXPECT_STREQ(text, "port:2350 x 80");
    text.Format("%s", "");
    EXPECT_TRUE(text.IsEmpty());
    CString wide;
    // A width of 500 pads the 7 with zeros to 500 characters, which checks that the output is not
    // cut at a fixed size.
    wide.Format("%0500d", 7); // longer than any small fixed buffer
    EXPECT_EQ(wide.GetLength(), 500);
}

TEST(CStringTest, ReplaceScansLeftToRightWithoutRescanning)
{
    struct Case {
        const char* text;
        const char* from;
        const char* to;
        const char* expected;
        int count;
    };
    // The "aaa" case shows that inserted text is not scanned again: each of the three a becomes
    // aa, giving six, where rescanning would never end; "100%" likewise keeps the % inside %25 as
    // it is.
    const Case cases[] = {
        {"a\r\nb\r\nc", "\r\n", "%0D%0A", "a%0D%0Ab%0D%0Ac", 2},
        {"aaa", "a", "aa", "aaaaaa", 3},
        {"abab", "ab", "", "", 2},
        {"none here", "x", "y", "none here", 0},
        {"", "x", "y", "", 0},
        {"100%", "%", "%25", "100%25", 1},
    };
    for (const Case& c : cases) {
        CString text = c.text;
        EXPECT_EQ(text.Replace(c.from, c.to), c.count) << c.text << " / " << c.from;
        EXPECT_STREQ(text, c.expected) << c.text << " / " << c.from;
    }
}

TEST(CStringTest, CompareNoCaseIgnoresAsciiCaseOnly)
{
    EXPECT_EQ(CString("192.0.2.1").CompareNoCase("192.0.2.1"), 0);
    EXPECT_EQ(CString("Talvora").CompareNoCase("tALVORA"), 0);
    EXPECT_LT(CString("abc").CompareNoCase("ABD"), 0);
    EXPECT_GT(CString("abd").CompareNoCase("ABC"), 0);
    // A prefix sorts before the longer string it starts.
    EXPECT_LT(CString("ab").CompareNoCase("abc"), 0);
    EXPECT_NE(CString("a").CompareNoCase(""), 0);
}

TEST(CStringTest, SearchingAndSlicing)
{
    const CString text = "UserDefinedIP=192.0.2.1";
    EXPECT_EQ(text.Find("="), 13);
    EXPECT_EQ(text.Find("missing"), -1);
    // The start index is included in the search: from 17 the 2 at index 16 is skipped and the one
    // at 20 is found, while from 16 it is found at once.
    EXPECT_EQ(text.Find("2", 17), 20);
    EXPECT_EQ(text.Find("2", 16), 16);
    EXPECT_STREQ(text.Left(4), "User");
    EXPECT_STREQ(text.Mid(14), "192.0.2.1");
    EXPECT_STREQ(text.Mid(14, 3), "192");
    EXPECT_EQ(text.GetAt(0), 'U');
}

TEST(CStringTest, ConcatenationAndConversions)
{
    CString log = "line 1";
    log += "\r\n";
    log += CString("line 2");
    log += '!';
    EXPECT_STREQ(log, "line 1\r\nline 2!");
    EXPECT_STREQ(CString("a") + "b", "ab");
    EXPECT_STREQ("a" + CString("b"), "ab");
    EXPECT_STREQ(CString("a") + CString("b"), "ab");
    // CString converts implicitly to const char*, which is also how EXPECT_STREQ accepts it
    // throughout.
    const char* raw = log;
    EXPECT_STREQ(raw, "line 1\r\nline 2!");
    EXPECT_TRUE(CString("x") == "x");
    EXPECT_TRUE(CString(static_cast<const char*>(nullptr)).IsEmpty());
    // The count limits how many characters are copied from the source.
    CString cut("abcdef", 3);
    EXPECT_STREQ(cut, "abc");
    log.Empty();
    EXPECT_EQ(log.GetLength(), 0);
}

} // namespace

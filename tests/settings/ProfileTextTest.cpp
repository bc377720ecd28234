// The portable parser against the shared fixtures, byte for byte: where the
// profile service under Wine rewrites the whole file, the portable one
// still changes only the one line.

#include "ProfileText.h"
#include "ProfileFixtures.h"

#include <gtest/gtest.h>

namespace {

using namespace profile_fixtures;

// Runs the same WriteCase table as IniFileTest but ignores compare, so every row's expected bytes
// must match exactly.
class ProfileTextWrite : public ::testing::TestWithParam<WriteCase> {};

TEST_P(ProfileTextWrite, ChangesOnlyTheKeyLine)
{
    const WriteCase& row = GetParam();
    // A row with no file is parsed as empty text, which is why MissingFileCreated and
    // EmptyFileGetsSectionAndKey expect the same bytes.
    ProfileText profile(row.file.value_or(""));
    profile.SetValue(row.section, row.key, row.value);
    EXPECT_EQ(profile.Text(), row.expected) << row.name;
    EXPECT_EQ(profile.FindValue(row.section, row.key), row.value) << row.name;
}

INSTANTIATE_TEST_SUITE_P(Table, ProfileTextWrite, ::testing::ValuesIn(WriteCases()),
                         [](const ::testing::TestParamInfo<WriteCase>& info) { return std::string(info.param.name); });

TEST(ProfileText, NulBytesAreOrdinaryBytes)
{
    // The s suffix keeps the NULs; A's value is the two bytes NUL and x, not cut at the NUL as
    // NulByteInValue expects of CIniFile.
    const std::string text = "\0\0junk\0\r\n[IP Setting]\r\nA=\0x\r\nUserDefinedIP=1.1.1.1\r\n"s;
    ProfileText profile(text);
    EXPECT_EQ(profile.FindValue("IP Setting", "UserDefinedIP"), "1.1.1.1");
    EXPECT_EQ(profile.FindValue("IP Setting", "A"), "\0x"s);
    profile.SetValue("IP Setting", "UserDefinedIP", "2.2.2.2");
    EXPECT_EQ(profile.Text(), "\0\0junk\0\r\n[IP Setting]\r\nA=\0x\r\nUserDefinedIP=2.2.2.2\r\n"s);
}

TEST(ProfileText, LinesBeforeAnySectionFormTheUnnamedOne)
{
    // The empty name addresses lines before the first header; a new key there goes after the last
    // such key and ahead of the blank line, and with no such lines it comes first.
    ProfileText profile("A=1\r\n\r\n[S]\r\nA=2\r\n");
    EXPECT_EQ(profile.FindValue("", "A"), "1");
    profile.SetValue("", "B", "3");
    EXPECT_EQ(profile.Text(), "A=1\r\nB=3\r\n\r\n[S]\r\nA=2\r\n");
    ProfileText empty("[S]\r\n");
    empty.SetValue("", "B", "3");
    EXPECT_EQ(empty.Text(), "B=3\r\n[S]\r\n");
}

TEST(ProfileText, KeyAddedBeforeBlankLinesOfItsSection)
{
    // An LF-only file: the new line lands after A=1 and ends in CR LF, while both blank lines stay
    // before [T].
    ProfileText profile("[S]\nA=1\n\n\n[T]\n");
    profile.SetValue("S", "B", "2");
    EXPECT_EQ(profile.Text(), "[S]\nA=1\nB=2\r\n\n\n[T]\n");
}

} // namespace

// CIniFile against the shared fixture table: the platform's profile service
// in the Windows build, the portable one in the native build.

#include "CIniFile.h"
#include "ProfileFixtures.h"
#include "SettingsTestSupport.h"

#include <gtest/gtest.h>

namespace {

using namespace profile_fixtures;
using settings_test::ProfileContent;
using settings_test::ReadBytes;
using settings_test::ScratchDirectory;
using settings_test::WriteBytes;

// Each instance runs one ReadCase row from the shared table, named by the generator lambda given
// at instantiation.
class IniFileRead : public ::testing::TestWithParam<ReadCase> {};

TEST_P(IniFileRead, GivesValueOrDefault)
{
    const ReadCase& row = GetParam();
    ScratchDirectory dir;
    const std::string path = dir.File("Config.ini");
    // With no file the path stays absent, so the read meets a missing file; an empty string
    // instead makes a zero-byte file.
    if (row.file)
        WriteBytes(path, *row.file);

    const CString got =
        CIniFile(path.c_str()).ReadString(row.section.c_str(), row.key.c_str(), row.defaultValue.c_str());

    EXPECT_EQ(got.str(), row.expected) << row.name;
    // Checking the bytes afterwards, or that the path still does not exist, holds the read to
    // leaving the disk as it was.
    if (row.file)
        EXPECT_EQ(ReadBytes(path), row.file) << row.name << ": a read must not change the file";
    else
        EXPECT_FALSE(settings_test::FileExists(path)) << row.name << ": a read must not create the file";
}

// The lambda makes each row's name the test's suffix, so row names must be unique and valid as
// gtest names.
INSTANTIATE_TEST_SUITE_P(Table, IniFileRead, ::testing::ValuesIn(ReadCases()),
                         [](const ::testing::TestParamInfo<ReadCase>& info) { return std::string(info.param.name); });

class IniFileWrite : public ::testing::TestWithParam<WriteCase> {};

TEST_P(IniFileWrite, SetsKeyAndKeepsOtherLines)
{
    const WriteCase& row = GetParam();
    ScratchDirectory dir;
    const std::string path = dir.File("Config.ini");
    if (row.file)
        WriteBytes(path, *row.file);
    // One const object serves both the write and the read-back below, so both calls must work on a
    // const CIniFile.
    const CIniFile ini(path.c_str());

    // ASSERT ends the test on failure, so the checks below never run against a file the write did
    // not make.
    ASSERT_NE(ini.WriteString(row.section.c_str(), row.key.c_str(), row.value.c_str()), FALSE) << row.name;

    const std::optional<std::string> written = ReadBytes(path);
    ASSERT_TRUE(written) << row.name;
    // In Content rows the platform service rewrites the whole file, so only the trimmed non-blank
    // lines from ProfileContent are compared, and the raw text is printed on a mismatch.
    if (row.compare == Compare::Bytes)
        EXPECT_EQ(*written, row.expected) << row.name;
    else
        EXPECT_EQ(ProfileContent(*written), ProfileContent(row.expected)) << row.name << "\n" << *written;
    // The default "default" differs from every row's value, so a match shows the key was found,
    // not defaulted.
    EXPECT_EQ(ini.ReadString(row.section.c_str(), row.key.c_str(), "default").str(), row.value) << row.name;
}

INSTANTIATE_TEST_SUITE_P(Table, IniFileWrite, ::testing::ValuesIn(WriteCases()),
                         [](const ::testing::TestParamInfo<WriteCase>& info) { return std::string(info.param.name); });

TEST(IniFileWriteFailure, MissingDirectoryGivesFalseAndCreatesNothing)
{
    ScratchDirectory dir;
    // The parent directory absent is never made, and the check below shows a failed write does not
    // create it.
    const std::string path = dir.File("absent") + "/Config.ini";
    EXPECT_EQ(CIniFile(path.c_str()).WriteString("IP Setting", "UserDefinedIP", "1.2.3.4"), FALSE);
    EXPECT_FALSE(settings_test::FileExists(dir.File("absent")));
}

TEST(IniFileWriteFailure, DirectoryInPlaceOfFileGivesFalseAndStays)
{
    ScratchDirectory dir;
    const std::string path = dir.File("Config.ini");
    // A directory at the file's path makes the write fail, and the read afterwards must fall back
    // to the default.
    std::filesystem::create_directory(path);
    EXPECT_EQ(CIniFile(path.c_str()).WriteString("IP Setting", "UserDefinedIP", "1.2.3.4"), FALSE);
    EXPECT_TRUE(std::filesystem::is_directory(path));
    EXPECT_EQ(CIniFile(path.c_str()).ReadString("IP Setting", "UserDefinedIP", "dflt").str(), "dflt");
}

TEST(IniFile, SecondWriteReplacesTheFirst)
{
    ScratchDirectory dir;
    // Three writes on one object: replacing UserDefinedIP must keep it ahead of DefaultIP, which
    // the exact byte comparison checks.
    const CIniFile ini(dir.File("Config.ini").c_str());
    ASSERT_NE(ini.WriteString("IP Setting", "UserDefinedIP", "10.0.0.1"), FALSE);
    ASSERT_NE(ini.WriteString("IP Setting", "DefaultIP", "9.9.9.9"), FALSE);
    ASSERT_NE(ini.WriteString("IP Setting", "UserDefinedIP", "10.0.0.2"), FALSE);
    EXPECT_EQ(ReadBytes(ini.GetPath().str()), "[IP Setting]\r\nUserDefinedIP=10.0.0.2\r\nDefaultIP=9.9.9.9\r\n");
}

} // namespace

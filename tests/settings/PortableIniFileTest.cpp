// What only the portable profile service has to get right: the file system
// around the settings file on Linux.

#include "CIniFile.h"
#include "SettingsTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

using settings_test::ReadBytes;
using settings_test::ScratchDirectory;
using settings_test::WriteBytes;

// The link must still be a link afterwards and the target must hold the new value, so a write that
// put a fresh file at the path would fail here.
TEST(PortableIniFile, WriteThroughSymbolicLinkKeepsTheLink)
{
    ScratchDirectory dir;
    const std::string target = dir.File("real.ini");
    const std::string link = dir.File("Config.ini");
    WriteBytes(target, "[IP Setting]\r\nUserDefinedIP=10.0.0.1\r\n");
    std::filesystem::create_symlink(target, link);

    ASSERT_NE(CIniFile(link.c_str()).WriteString("IP Setting", "UserDefinedIP", "10.0.0.2"), FALSE);
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(ReadBytes(target), "[IP Setting]\r\nUserDefinedIP=10.0.0.2\r\n");
}

TEST(PortableIniFile, DanglingLinkGivesFalse)
{
    ScratchDirectory dir;
    const std::string link = dir.File("Config.ini");
    // The link points into a directory that does not exist, so its target cannot be made; the
    // write must give FALSE and leave the link in place.
    std::filesystem::create_symlink(dir.File("absent/real.ini"), link);
    EXPECT_EQ(CIniFile(link.c_str()).WriteString("IP Setting", "UserDefinedIP", "10.0.0.2"), FALSE);
    EXPECT_TRUE(std::filesystem::is_symlink(link));
}

TEST(PortableIniFile, WriteKeepsPermissionsAndLeavesNoTemporaryFile)
{
    ScratchDirectory dir;
    const std::string path = dir.File("Config.ini");
    WriteBytes(path, "[IP Setting]\r\nUserDefinedIP=10.0.0.1\r\n");
    // Owner read-write plus group read, compared exactly after the write, so the rewritten file
    // must carry the same mode bits.
    const auto mode =
        std::filesystem::perms::owner_read | std::filesystem::perms::owner_write | std::filesystem::perms::group_read;
    std::filesystem::permissions(path, mode);

    ASSERT_NE(CIniFile(path.c_str()).WriteString("IP Setting", "UserDefinedIP", "10.0.0.2"), FALSE);
    EXPECT_EQ(std::filesystem::status(path).permissions(), mode);
    // Exactly one entry left in the scratch directory means no temporary file from the write
    // remains.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), std::filesystem::directory_iterator()), 1);
}

} // namespace

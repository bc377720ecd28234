// The settings values and the four settings routines, on scratch
// directories standing in for the program's directory.

#include "CConnTestSettings.h"
#include "FileService.h"
#include "SettingsTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using settings_test::FileExists;
using settings_test::ProfileContent;
using settings_test::ReadBytes;
using settings_test::ScratchDirectory;
using settings_test::WriteBytes;

// Settings placed in `dir`, as if the program ran from there.
CConnTestSettings SettingsIn(const ScratchDirectory& dir)
{
    // The executable file is never created. Only its directory decides where the settings file is
    // looked for.
    return CConnTestSettings(dir.File("ConnTest.exe").c_str());
}

std::string DefaultFileFor(const std::string& ip)
{
    // The file is three CRLF lines, and its fixed text totals 14 + 16 + 12 = 42 bytes. The size is
    // therefore 42 plus twice the IP's length.
    return "[IP Setting]\r\nUserDefinedIP=" + ip + "\r\nDefaultIP=" + ip + "\r\n";
}

TEST(ConnTestSettings, ConstructorSetsTheValues)
{
    const CConnTestSettings settings("C:\\x\\run.exe");
    EXPECT_EQ(settings.m_strConfigFile.str(), "Config.ini");
    EXPECT_EQ(settings.m_strDefaultIP.str(), TALVORA_DEFAULT_SERVER_IP);
    EXPECT_EQ(settings.m_nServerPort, 80);
    EXPECT_EQ(settings.m_nLocalPort, 2350);
    EXPECT_TRUE(settings.m_strServerIP.IsEmpty()) << "the owner fills it with LoadUserDefinedIP";
}

struct CompositionCase {
    const char* name;
    const char* executable;
    const char* expected;
};

// Makes gtest print a row by its name rather than by the struct's bytes.
void PrintTo(const CompositionCase& row, std::ostream* out)
{
    *out << row.name;
}

class ConfigPathComposition : public ::testing::TestWithParam<CompositionCase> {};

TEST_P(ConfigPathComposition, DriveAndDirectoryKept)
{
    const CompositionCase& row = GetParam();
    // The expected results show the rule. Everything up to and including the last slash or
    // backslash is kept, or the drive and colon when there is no separator, and the file name is
    // appended. A dot in a directory name is kept as it is.
    EXPECT_EQ(CConnTestSettings::ComposeConfigFilePath(row.executable, "Config.ini").str(), row.expected) << row.name;
}

INSTANTIATE_TEST_SUITE_P(
    Table, ConfigPathComposition,
    ::testing::Values(CompositionCase{"DeepDirectory", "C:\\Tools\\Check\\run.exe", "C:\\Tools\\Check\\Config.ini"},
                      CompositionCase{"RootDirectory", "C:\\run.exe", "C:\\Config.ini"},
                      CompositionCase{"ForwardSlashes", "C:/Tools/Check/run.exe", "C:/Tools/Check/Config.ini"},
                      CompositionCase{"MixedSlashes", "D:\\Tools/Check\\run.exe", "D:\\Tools/Check\\Config.ini"},
                      CompositionCase{"NoDirectory", "run.exe", "Config.ini"},
                      CompositionCase{"DriveWithoutDirectory", "C:run.exe", "C:Config.ini"},
                      CompositionCase{"UncShare", "\\\\server\\share\\run.exe", "\\\\server\\share\\Config.ini"},
                      CompositionCase{"WinePath", "Z:\\work\\build\\ConnTest.exe", "Z:\\work\\build\\Config.ini"},
                      CompositionCase{"PosixPath", "/opt/talvora/conntest", "/opt/talvora/Config.ini"},
                      CompositionCase{"DotsInDirectory", "C:\\a.b\\run", "C:\\a.b\\Config.ini"}),
    [](const ::testing::TestParamInfo<CompositionCase>& info) { return std::string(info.param.name); });

TEST(ConnTestSettings, GetConfigFilePathFitsOrLeavesBufferUntouched)
{
    CConnTestSettings settings("C:\\Tools\\Check\\run.exe");
    const std::string expected = "C:\\Tools\\Check\\Config.ini";
    // exact is the length plus one for the terminator, the smallest buffer that fits.
    const unsigned exact = static_cast<unsigned>(expected.size() + 1);

    char buffer[64];
    std::memset(buffer, 'x', sizeof buffer);
    // One byte short fails with nullptr, and the whole buffer keeps its fill of x, so nothing was
    // partly written.
    EXPECT_EQ(settings.GetConfigFilePath(buffer, exact - 1), nullptr) << "no room for the terminator";
    EXPECT_EQ(std::string(buffer, sizeof buffer), std::string(sizeof buffer, 'x'));

    ASSERT_EQ(settings.GetConfigFilePath(buffer, exact), buffer);
    EXPECT_EQ(std::string(buffer), expected);
    EXPECT_EQ(buffer[exact], 'x') << "nothing written past the terminator";
}

TEST(ConnTestSettings, PathIsKeptAfterFirstUse)
{
    CConnTestSettings settings("C:\\Tools\\run.exe");
    char buffer[CConnTestSettings::kPathBufferSize];
    ASSERT_NE(settings.GetConfigFilePath(buffer, sizeof buffer), nullptr);
    // Changing the file name after the first call has no effect, because the first composed path
    // is kept.
    settings.m_strConfigFile = "Other.ini";
    ASSERT_NE(settings.GetConfigFilePath(buffer, sizeof buffer), nullptr);
    EXPECT_STREQ(buffer, "C:\\Tools\\Config.ini");
}

TEST(ConnTestSettings, RealExecutablePathPlacesFileBesideTheProgram)
{
    // This is the running test binary's own path. The default constructor must compose the
    // settings path from it.
    const std::string executable = FileService::ExecutablePath();
    ASSERT_FALSE(executable.empty());
    EXPECT_TRUE(FileExists(executable)) << executable;
    EXPECT_NE(executable.find("settings_test"), std::string::npos) << executable;

    CConnTestSettings settings;
    char buffer[CConnTestSettings::kPathBufferSize];
    ASSERT_NE(settings.GetConfigFilePath(buffer, sizeof buffer), nullptr);
    EXPECT_EQ(std::string(buffer), CConnTestSettings::ComposeConfigFilePath(executable.c_str(), "Config.ini").str());
}

TEST(ConnTestSettings, FirstStartUsesDefaultThenCreatesTheFile)
{
    ScratchDirectory dir;
    CConnTestSettings settings = SettingsIn(dir);
    // With no file present, the load still succeeds and falls back to the default IP passed in.
    ASSERT_NE(settings.LoadUserDefinedIP(settings.m_strDefaultIP, settings.m_strServerIP), FALSE);
    EXPECT_EQ(settings.m_strServerIP.str(), TALVORA_DEFAULT_SERVER_IP);
    EXPECT_FALSE(FileExists(dir.File("Config.ini"))) << "reading creates nothing";

    // Only CreateDefaultConfigFile writes the file, with both keys set to the default IP.
    settings.CreateDefaultConfigFile();
    const std::optional<std::string> file = ReadBytes(dir.File("Config.ini"));
    ASSERT_TRUE(file);
    EXPECT_EQ(*file, DefaultFileFor(TALVORA_DEFAULT_SERVER_IP));
    EXPECT_EQ(file->size(), 42 + 2 * std::strlen(TALVORA_DEFAULT_SERVER_IP));
}

class DefaultFileBytes : public ::testing::TestWithParam<const char*> {};

TEST_P(DefaultFileBytes, HoldsThreeLinesOf42Plus2nBytes)
{
    const std::string ip = GetParam();
    ScratchDirectory dir;
    CConnTestSettings settings = SettingsIn(dir);
    settings.m_strDefaultIP = ip.c_str();
    settings.CreateDefaultConfigFile();
    const std::optional<std::string> file = ReadBytes(dir.File("Config.ini"));
    ASSERT_TRUE(file) << ip;
    EXPECT_EQ(*file, DefaultFileFor(ip)) << ip;
    EXPECT_EQ(file->size(), 42 + 2 * ip.size()) << ip;
}

// The IP lengths here are 7, 11, 15 and 0. The last gives a 42-byte file.
INSTANTIATE_TEST_SUITE_P(Lengths, DefaultFileBytes, ::testing::Values("1.2.3.4", "10.20.30.40", "255.255.255.255", ""),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             // Test names are built from the length because gtest names allow only
                             // letters, digits and underscores, and the IPs contain dots.
                             return "Length" + std::to_string(std::strlen(info.param));
                         });

struct ExistingFileCase {
    const char* name;
    std::string file;
    std::string expectedServerIP; // "" stands for the built-in default
};

void PrintTo(const ExistingFileCase& row, std::ostream* out)
{
    *out << row.name;
}

class ExistingFileAtStart : public ::testing::TestWithParam<ExistingFileCase> {};

// Start-up as the main window does it: read, then create when missing. An
// existing file is read and never changed, whatever it holds.
TEST_P(ExistingFileAtStart, IsReadAndLeftUnchanged)
{
    const ExistingFileCase& row = GetParam();
    ScratchDirectory dir;
    WriteBytes(dir.File("Config.ini"), row.file);
    CConnTestSettings settings = SettingsIn(dir);
    settings.LoadUserDefinedIP(settings.m_strDefaultIP, settings.m_strServerIP);
    settings.CreateDefaultConfigFile();

    const std::string expected = row.expectedServerIP.empty() ? TALVORA_DEFAULT_SERVER_IP : row.expectedServerIP;
    EXPECT_EQ(settings.m_strServerIP.str(), expected) << row.name;
    EXPECT_EQ(ReadBytes(dir.File("Config.ini")), row.file) << row.name;
}

// The HandEditedDefaultIP case shows that only UserDefinedIP is read: a DefaultIP in the file is
// ignored and the built-in default is used.
INSTANTIATE_TEST_SUITE_P(
    Table, ExistingFileAtStart,
    ::testing::Values(ExistingFileCase{"UserDefinedIP",
                                       "[IP Setting]\r\nUserDefinedIP=10.0.0.1\r\nDefaultIP=10.0.0.1\r\n", "10.0.0.1"},
                      ExistingFileCase{"EmptyFile", "", ""}, ExistingFileCase{"NoSection", "[Other]\r\nA=1\r\n", ""},
                      ExistingFileCase{"HandEditedDefaultIP", "[IP Setting]\r\nDefaultIP=8.8.8.8\r\n", ""}),
    [](const ::testing::TestParamInfo<ExistingFileCase>& info) { return std::string(info.param.name); });

TEST(ConnTestSettings, EmptyValueIsUsedAsIs)
{
    ScratchDirectory dir;
    WriteBytes(dir.File("Config.ini"), "[IP Setting]\r\nUserDefinedIP=\r\n");
    CConnTestSettings settings = SettingsIn(dir);
    settings.m_strServerIP = "unset";
    // A key that is present but empty yields an empty string, not the default, and overwrites the
    // prior value.
    settings.LoadUserDefinedIP(settings.m_strDefaultIP, settings.m_strServerIP);
    EXPECT_TRUE(settings.m_strServerIP.IsEmpty());
}

TEST(ConnTestSettings, EmptyFileGetsSectionAndKeyOnFirstSave)
{
    ScratchDirectory dir;
    WriteBytes(dir.File("Config.ini"), "");
    CConnTestSettings settings = SettingsIn(dir);
    settings.CreateDefaultConfigFile();
    // An existing empty file counts as present, so CreateDefaultConfigFile writes nothing into it.
    ASSERT_EQ(ReadBytes(dir.File("Config.ini")), "");

    EXPECT_NE(settings.SaveUserDefinedIP("10.0.0.7"), FALSE);
    // Saving adds the section and this one key only, without DefaultIP.
    EXPECT_EQ(ReadBytes(dir.File("Config.ini")), "[IP Setting]\r\nUserDefinedIP=10.0.0.7\r\n");

    CConnTestSettings nextStart = SettingsIn(dir);
    nextStart.LoadUserDefinedIP(nextStart.m_strDefaultIP, nextStart.m_strServerIP);
    EXPECT_EQ(nextStart.m_strServerIP.str(), "10.0.0.7");
}

TEST(ConnTestSettings, SaveChangesOnlyUserDefinedIP)
{
    ScratchDirectory dir;
    const std::string original =
        "[IP Setting]\r\nUserDefinedIP=10.0.0.1\r\nDefaultIP=8.8.8.8\r\n\r\n[Other]\r\nA=1\r\n";
    WriteBytes(dir.File("Config.ini"), original);
    CConnTestSettings settings = SettingsIn(dir);
    EXPECT_NE(settings.SaveUserDefinedIP("10.0.0.2"), FALSE);

    const std::optional<std::string> file = ReadBytes(dir.File("Config.ini"));
    ASSERT_TRUE(file);
    // Both sides go through ProfileContent, since the expected text drops the blank line the
    // original had.
    EXPECT_EQ(ProfileContent(*file),
              ProfileContent("[IP Setting]\r\nUserDefinedIP=10.0.0.2\r\nDefaultIP=8.8.8.8\r\n[Other]\r\nA=1\r\n"));
}

TEST(ConnTestSettings, ValueLongerThan2047IsCut)
{
    ScratchDirectory dir;
    WriteBytes(dir.File("Config.ini"), "[IP Setting]\r\nUserDefinedIP=" + std::string(5000, '9') + "\r\n");
    CConnTestSettings settings = SettingsIn(dir);
    settings.LoadUserDefinedIP(settings.m_strDefaultIP, settings.m_strServerIP);
    // Five thousand nines come back as 2047, so a read keeps at most 2047 characters.
    EXPECT_EQ(settings.m_strServerIP.str(), std::string(2047, '9'));
}

TEST(ConnTestSettings, FailedSaveStillGivesTrueAndCreatesNothing)
{
    ScratchDirectory dir;
    CConnTestSettings settings(dir.File("absent/ConnTest.exe").c_str());
    // The directory named absent does not exist. The save fails, still returns non-FALSE, and
    // creates no directory.
    EXPECT_NE(settings.SaveUserDefinedIP("10.0.0.2"), FALSE);
    EXPECT_FALSE(FileExists(dir.File("absent")));
}

TEST(ConnTestSettings, CreateNewNeverTruncatesAnExistingFile)
{
    ScratchDirectory dir;
    const std::string path = dir.File("Config.ini");
    WriteBytes(path, "keep me");
    EXPECT_TRUE(FileService::Exists(path));
    // CreateNewAndWrite refuses an existing path and leaves its bytes alone. On a new path it
    // writes the given bytes exactly, an embedded zero included.
    EXPECT_FALSE(FileService::CreateNewAndWrite(path, "replaced"));
    EXPECT_EQ(ReadBytes(path), "keep me");

    const std::string fresh = dir.File("Fresh.ini");
    EXPECT_FALSE(FileService::Exists(fresh));
    EXPECT_TRUE(FileService::CreateNewAndWrite(fresh, std::string("a\0b", 3)));
    EXPECT_EQ(ReadBytes(fresh), std::string("a\0b", 3));
}

// A directory named like the settings file: the file counts as there, so
// nothing is created and reading falls back to the default.
TEST(ConnTestSettings, DirectoryNamedConfigIniIsLeftAlone)
{
    ScratchDirectory dir;
    std::filesystem::create_directory(dir.File("Config.ini"));
    CConnTestSettings settings = SettingsIn(dir);
    settings.CreateDefaultConfigFile();
    settings.LoadUserDefinedIP(settings.m_strDefaultIP, settings.m_strServerIP);
    EXPECT_TRUE(std::filesystem::is_directory(dir.File("Config.ini")));
    EXPECT_EQ(settings.m_strServerIP.str(), TALVORA_DEFAULT_SERVER_IP);
}

// A directory whose settings path is `length` characters long: the
// executable's name is short enough for its own path to fit.
std::string DirectoryForSettingsPathOf(const ScratchDirectory& dir, std::size_t length)
{
    // Characters to add to the scratch path, spread over components of at
    // most 100 characters, each with its separator.
    const std::size_t add = length - std::strlen("/Config.ini") - dir.Path().string().size();
    // count is the number of components needed when each takes at most 100 letters plus a
    // separator, rounded up. For example, an add of 150 gives a count of 2 and 148 letters, split
    // as 74 and 74.
    const std::size_t count = (add + 100) / 101;
    const std::size_t letters = add - count;
    std::filesystem::path deep = dir.Path();
    // Letters are spread evenly, with the first letters % count components taking one extra.
    for (std::size_t i = 0; i < count; ++i)
        deep /= std::string(letters / count + (i < letters % count ? 1 : 0), 'd');
    std::filesystem::create_directories(deep);
    return deep.string();
}

TEST(ConnTestSettings, SettingsPathOf259IsCreatedAnd260IsNot)
{
    for (const std::size_t length : {std::size_t{259}, std::size_t{260}}) {
        ScratchDirectory dir;
        const std::string directory = DirectoryForSettingsPathOf(dir, length);
        const std::string config = (std::filesystem::path(directory) / "Config.ini").string();
        // This checks the arithmetic above: the composed settings path has exactly the requested
        // length.
        ASSERT_EQ(config.size(), length);
        CConnTestSettings settings((std::filesystem::path(directory) / "r.exe").string().c_str());

        // No file exists yet at either length, so loading falls back to the default.
        settings.LoadUserDefinedIP(settings.m_strDefaultIP, settings.m_strServerIP);
        EXPECT_EQ(settings.m_strServerIP.str(), TALVORA_DEFAULT_SERVER_IP) << length;
        settings.CreateDefaultConfigFile();
        // Within this loop, 259 characters yields a created file and 260 does not.
        EXPECT_EQ(FileExists(config), length <= 259) << length;
        settings.SaveUserDefinedIP("10.0.0.3");
        if (length <= 259) {
            CConnTestSettings next((std::filesystem::path(directory) / "r.exe").string().c_str());
            next.LoadUserDefinedIP(next.m_strDefaultIP, next.m_strServerIP);
            EXPECT_EQ(next.m_strServerIP.str(), "10.0.0.3") << length;
        } else {
            EXPECT_FALSE(FileExists(config)) << length << ": a save must not create it either";
        }
    }
}

// The existence check of the Windows build cannot see files on paths of
// 128 characters or more; creating with CREATE_NEW still leaves them alone.
TEST(ConnTestSettings, ExistingFileOnLongPathIsLeftUnchanged)
{
    ScratchDirectory dir;
    // At 250 characters the path is past the 128-character limit named above but under 260, so the
    // existing empty file must survive the create attempt.
    const std::filesystem::path directory = DirectoryForSettingsPathOf(dir, 250);
    const std::string config = (directory / "Config.ini").string();
    WriteBytes(config, "");
    CConnTestSettings settings((directory / "r.exe").string().c_str());
    settings.CreateDefaultConfigFile();
    EXPECT_EQ(ReadBytes(config), "");
}

// A module path that does not fit the 260-byte buffer would come back cut,
// naming another directory: then there is no settings file at all.
TEST(ConnTestSettings, ExecutablePathTooLongForTheBufferGivesNoPath)
{
    // The path is 3 + 250 + 8 = 261 characters, over the 260-byte buffer.
    CConnTestSettings settings(("C:\\" + std::string(250, 'a') + "\\run.exe").c_str());
    char buffer[CConnTestSettings::kPathBufferSize];
    EXPECT_EQ(settings.GetConfigFilePath(buffer, sizeof buffer), nullptr);
    // With no settings path, LoadUserDefinedIP hands back the given default, and a save still
    // returns non-FALSE.
    settings.LoadUserDefinedIP("1.2.3.4", settings.m_strServerIP);
    EXPECT_EQ(settings.m_strServerIP.str(), "1.2.3.4");
    EXPECT_NE(settings.SaveUserDefinedIP("10.0.0.3"), FALSE);
}

} // namespace

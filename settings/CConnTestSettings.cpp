/*
 * Finds the settings file and reads and writes the user's server address in it. GetConfigFilePath
 * composes the path once from the executable's directory and keeps it; CreateDefaultConfigFile,
 * LoadUserDefinedIP and SaveUserDefinedIP each copy it into a 260-byte stack buffer and quietly do
 * without the file when no path can be had.
 */
#include "CConnTestSettings.h"

#include "FileService.h"

#include <cstdio>
#include <cstring>

const char* const CConnTestSettings::kSection = "IP Setting";
const char* const CConnTestSettings::kUserIPKey = "UserDefinedIP";
const char* const CConnTestSettings::kDefaultIPKey = "DefaultIP";
const char* const CConnTestSettings::kDefaultFileFormat = "[IP Setting]\r\nUserDefinedIP=%s\r\nDefaultIP=%s\r\n";

CConnTestSettings::CConnTestSettings() : CConnTestSettings(CString()) {}

CConnTestSettings::CConnTestSettings(const CString& executablePath)
    : m_strConfigFile("Config.ini"), m_strDefaultIP(TALVORA_DEFAULT_SERVER_IP), m_nServerPort(kServerPort),
      m_nLocalPort(kLocalPort), m_strExecutablePath(executablePath)
{
}

// Both separators count, and a leading drive letter is kept even with no directory: "C:\app\x.exe"
// gives "C:\app\Config.ini", "C:x.exe" gives "C:Config.ini", and a path with neither drive nor
// separator gives the bare file name.
CString CConnTestSettings::ComposeConfigFilePath(const CString& executablePath, const CString& fileName)
{
    const std::string& path = executablePath.str();
    const std::size_t driveLength = (path.size() >= 2 && path[1] == ':') ? 2 : 0;
    const std::size_t lastSeparator = path.find_last_of("\\/");
    const std::size_t directoryEnd =
        (lastSeparator == std::string::npos || lastSeparator < driveLength) ? driveLength : lastSeparator + 1;
    CString composed;
    composed.Format("%s%s%s", path.substr(0, driveLength).c_str(),
                    path.substr(driveLength, directoryEnd - driveLength).c_str(), fileName.c_str());
    return composed;
}

char* CConnTestSettings::GetConfigFilePath(char* buffer, unsigned size)
{
    // Only a composed path is kept; a failure is not, so the next call tries again.
    if (!m_bPathKept) {
        const CString executable =
            m_strExecutablePath.IsEmpty() ? CString(FileService::ExecutablePath()) : m_strExecutablePath;
        // Without the executable's full path there is no directory to put the
        // file in; a bare file name would land in the working (or Windows)
        // directory.
        if (executable.IsEmpty() || executable.GetLength() >= static_cast<int>(kPathBufferSize))
            return nullptr;
        m_strKeptPath = ComposeConfigFilePath(executable, m_strConfigFile);
        m_bPathKept = true;
    }
    // The terminating zero is counted, so a kept path of 259 characters just fits the 260-byte
    // buffer.
    const std::size_t needed = static_cast<std::size_t>(m_strKeptPath.GetLength()) + 1;
    if (buffer == nullptr || needed > size)
        return nullptr;
    std::memcpy(buffer, m_strKeptPath.c_str(), needed);
    return buffer;
}

void CConnTestSettings::CreateDefaultConfigFile()
{
    char path[kPathBufferSize] = {};
    if (GetConfigFilePath(path, sizeof path) == nullptr)
        return;
    if (FileService::Exists(path))
        return; // whatever it holds, even nothing
    char contents[kPathBufferSize] = {};
    // Both keys get the built-in default address.
    const int length =
        std::snprintf(contents, sizeof contents, kDefaultFileFormat, m_strDefaultIP.c_str(), m_strDefaultIP.c_str());
    if (length <= 0 || length >= static_cast<int>(sizeof contents))
        return; // a default that does not fit is never written cut
    // Failures are passed over: the program runs on the built-in default and
    // the next start tries again.
    FileService::CreateNewAndWrite(path, std::string_view(contents, static_cast<std::size_t>(length)));
}

BOOL CConnTestSettings::LoadUserDefinedIP(const CString& defaultIP, CString& serverIP)
{
    char path[kPathBufferSize] = {};
    if (GetConfigFilePath(path, sizeof path) == nullptr) {
        // Without a path the default is used, and the result is TRUE all the same.
        serverIP = defaultIP;
        return TRUE;
    }
    serverIP = CIniFile(path).ReadString(kSection, kUserIPKey, defaultIP);
    return TRUE;
}

BOOL CConnTestSettings::SaveUserDefinedIP(const CString& serverIP)
{
    char path[kPathBufferSize] = {};
    if (GetConfigFilePath(path, sizeof path) != nullptr)
        CIniFile(path).WriteString(kSection, kUserIPKey, serverIP);
    return TRUE;
}

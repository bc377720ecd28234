#pragma once

// The settings values and the four settings routines of the main window.
// The main window inherits them; they use no window, so they also serve the
// console runner and the tests.

#include "CIniFile.h"
#include "CString.h"
#include "SettingsTypes.h"

#include <cstdint>

class CConnTestSettings {
public:
    // Uses the path of the running executable to place the settings file.
    CConnTestSettings();
    // Places the settings file beside `executablePath` instead (tests).
    explicit CConnTestSettings(const CString& executablePath);
    virtual ~CConnTestSettings() = default;

    // Copies the settings file path with its terminating zero into `buffer`
    // and returns it; returns null and leaves the buffer untouched when the
    // path does not fit `size` bytes or cannot be composed.
    char* GetConfigFilePath(char* buffer, unsigned size);

    // Creates the settings file with the default contents when it is missing.
    // An existing file, even an empty one, is never touched.
    void CreateDefaultConfigFile();

    // Fills `serverIP` from "UserDefinedIP" of section "IP Setting", with
    // `defaultIP` when the file, section or key is missing. Always TRUE.
    BOOL LoadUserDefinedIP(const CString& defaultIP, CString& serverIP);

    // Writes `serverIP` to "UserDefinedIP" of section "IP Setting". Always
    // TRUE: a failed write leaves the old value for the next start.
    BOOL SaveUserDefinedIP(const CString& serverIP);

    // The settings file path composed from an executable path: its drive and
    // directory followed by `fileName`.
    static CString ComposeConfigFilePath(const CString& executablePath, const CString& fileName);

    static const char* const kSection;      // "IP Setting"
    static const char* const kUserIPKey;    // "UserDefinedIP"
    static const char* const kDefaultIPKey; // "DefaultIP"
    static const char* const kDefaultFileFormat;
    static constexpr unsigned kPathBufferSize = 260; // the longest path is 259 characters
    static constexpr std::uint16_t kServerPort = 80;
    static constexpr std::uint16_t kLocalPort = 2350;

    // Settings values, set by the constructor; m_strServerIP is filled by
    // LoadUserDefinedIP (called by the owner) and replaced after a server
    // selection.
    CString m_strConfigFile;
    CString m_strDefaultIP;
    std::uint16_t m_nServerPort;
    std::uint16_t m_nLocalPort;
    CString m_strServerIP;

private:
    CString m_strExecutablePath; // empty: ask the platform on first use
    CString m_strKeptPath;       // composed once, then kept
    bool m_bPathKept = false;
};

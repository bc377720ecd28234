#pragma once

// One profile (INI) file, made on the stack for one read or one write.
// The Windows build goes through the kernel's profile service; the native
// build has a portable implementation with the same observable results.

#include "CString.h"
#include "SettingsTypes.h"

class CIniFile {
public:
    explicit CIniFile(const CString& path) : m_strPath(path) {}

    // The value of `key` in `section`, or `defaultValue` when the file, the
    // section or the key is missing. Section and key names are compared
    // without regard to ASCII letter case. At most 2047 characters come back
    // (a 2048-byte buffer with its terminating zero).
    CString ReadString(const CString& section, const CString& key, const CString& defaultValue) const;

    // Sets `key` in `section`, adding the file, the section or the key when
    // missing and keeping every other line. Non-zero on success.
    BOOL WriteString(const CString& section, const CString& key, const CString& value) const;

    const CString& GetPath() const { return m_strPath; }

    // Size of the buffer a read fills, terminating zero included.
    static constexpr int kReadBufferSize = 2048;

private:
    CString m_strPath;
};

// The profile file over the kernel's profile service.

#include "CIniFile.h"

#include <windows.h>

// Reads through the Windows profile API; when the section or key is missing, the service copies
// defaultValue instead.
CString CIniFile::ReadString(const CString& section, const CString& key, const CString& defaultValue) const
{
    // Zeroed first, so an empty string comes back if nothing is copied. A longer value is cut to
    // fit the buffer.
    char buffer[kReadBufferSize] = {};
    ::GetPrivateProfileStringA(section, key, defaultValue, buffer, kReadBufferSize, m_strPath);
    return CString(buffer);
}

BOOL CIniFile::WriteString(const CString& section, const CString& key, const CString& value) const
{
    // Returns the API's result unchanged: nonzero on success, zero on failure.
    return ::WritePrivateProfileStringA(section, key, value, m_strPath);
}

#pragma once

// Counts the GDI objects and window device contexts this executable creates
// and frees, by redirecting its own import table entries for the creating
// and deleting calls. Used where GetGuiResources is not implemented (Wine
// returns 0 for it).

#include <windows.h>

#include <cstddef>

class GdiCallCounter {
public:
    GdiCallCounter();
    ~GdiCallCounter();
    GdiCallCounter(const GdiCallCounter&) = delete;
    GdiCallCounter& operator=(const GdiCallCounter&) = delete;

    bool Installed() const { return m_installed; }
    // Objects and memory contexts created since installation and not yet deleted.
    std::size_t LiveObjects() const;
    // Window contexts taken (GetDC) and not yet released.
    long LiveWindowDCs() const;
    std::size_t Created() const;

private:
    bool m_installed = false;
};

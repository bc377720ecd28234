#pragma once

#include <windows.h>

// Selects a GDI object into a device context and puts the previous one back
// when it goes out of scope. Move-only.
class ScopedSelection {
public:
    ScopedSelection(HDC dc, HGDIOBJ object) : m_dc(dc), m_previous(dc && object ? ::SelectObject(dc, object) : nullptr)
    {
    }
    ~ScopedSelection() { Restore(); }
    ScopedSelection(const ScopedSelection&) = delete;
    ScopedSelection& operator=(const ScopedSelection&) = delete;
    ScopedSelection(ScopedSelection&& other) noexcept : m_dc(other.m_dc), m_previous(other.m_previous)
    {
        other.m_dc = nullptr;
        other.m_previous = nullptr;
    }
    ScopedSelection& operator=(ScopedSelection&&) = delete;

    // Puts the previous object back now; later calls do nothing.
    void Restore()
    {
        if (m_dc && m_previous && m_previous != HGDI_ERROR) {
            ::SelectObject(m_dc, m_previous);
        }
        m_dc = nullptr;
        m_previous = nullptr;
    }
    bool Selected() const { return m_previous != nullptr && m_previous != HGDI_ERROR; }

private:
    HDC m_dc;
    HGDIOBJ m_previous;
};

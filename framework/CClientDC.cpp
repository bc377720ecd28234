/*
 * Takes the window's client-area DC on construction and returns it with ReleaseDC on destruction.
 */
#include "CClientDC.h"

#include <utility>

#include "CWnd.h"

CClientDC::CClientDC(CWnd* window) : CClientDC(window ? window->m_hWnd : nullptr) {}

CClientDC::CClientDC(HWND window) : m_hWnd(window)
{
    m_hDC = ::GetDC(window);
}

CClientDC::~CClientDC()
{
    // Detach empties m_hDC first, so the CDC destructor's DeleteDC finds nothing to delete.
    if (m_hDC) {
        ::ReleaseDC(m_hWnd, Detach());
    }
}

CClientDC::CClientDC(CClientDC&& other) noexcept : CDC(std::move(other)), m_hWnd(std::exchange(other.m_hWnd, nullptr))
{
}

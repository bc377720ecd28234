/*
 * Wraps one BeginPaint/EndPaint pair around a window's WM_PAINT handling.
 */
#include "CPaintDC.h"

#include "CWnd.h"

CPaintDC::CPaintDC(CWnd* window) : m_hWnd(window ? window->m_hWnd : nullptr)
{
    if (m_hWnd) {
        m_hDC = ::BeginPaint(m_hWnd, &m_ps);
    }
}

CPaintDC::~CPaintDC()
{
    if (m_hWnd) {
        // The context belongs to BeginPaint, so it is detached from the base before EndPaint
        // releases it.
        Detach();
        ::EndPaint(m_hWnd, &m_ps);
    }
}

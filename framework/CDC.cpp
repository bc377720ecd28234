/*
 * Owns a device context handle and wraps GDI drawing calls over it. The handle is freed with
 * DeleteDC on destruction or move-assignment unless Detach took it first. Moves hand the handle
 * over and leave the source empty. Most drawing calls pass m_hDC straight through, so on an empty
 * CDC they reach GDI with a null DC.
 */
#include "CDC.h"

#include <utility>

#include "CGdiObject.h"

CDC::~CDC()
{
    DeleteDC();
}

CDC::CDC(CDC&& other) noexcept : m_hDC(std::exchange(other.m_hDC, nullptr)) {}

CDC& CDC::operator=(CDC&& other) noexcept
{
    // A self-move keeps the DC. Otherwise the old DC is deleted before the other object's DC is
    // taken.
    if (this != &other) {
        DeleteDC();
        m_hDC = std::exchange(other.m_hDC, nullptr);
    }
    return *this;
}

BOOL CDC::Attach(HDC dc)
{
    // Refuses to replace a held DC or to attach null; the held DC must be detached first.
    if (m_hDC || !dc) {
        return FALSE;
    }
    m_hDC = dc;
    return TRUE;
}

HDC CDC::Detach()
{
    return std::exchange(m_hDC, nullptr);
}

BOOL CDC::DeleteDC()
{
    if (!m_hDC) {
        return FALSE;
    }
    // m_hDC is cleared before the call, so the object is empty even if DeleteDC fails.
    return ::DeleteDC(std::exchange(m_hDC, nullptr));
}

BOOL CDC::CreateCompatibleDC(CDC* dc)
{
    // Any held DC is deleted first. A null source gives a DC compatible with the screen.
    DeleteDC();
    m_hDC = ::CreateCompatibleDC(dc ? dc->m_hDC : nullptr);
    return m_hDC != nullptr;
}

HGDIOBJ CDC::SelectObject(CGdiObject* object)
{
    return object ? SelectObject(object->m_hObject) : nullptr;
}

HGDIOBJ CDC::SelectObject(HGDIOBJ object)
{
    // Returns null without calling GDI when either handle is missing.
    if (!m_hDC || !object) {
        return nullptr;
    }
    return ::SelectObject(m_hDC, object);
}

HPALETTE CDC::SelectPalette(HPALETTE palette, BOOL forceBackground)
{
    return ::SelectPalette(m_hDC, palette, forceBackground);
}

UINT CDC::RealizePalette()
{
    return ::RealizePalette(m_hDC);
}

BOOL CDC::BitBlt(int x, int y, int width, int height, CDC* source, int xSrc, int ySrc, DWORD rop)
{
    return ::BitBlt(m_hDC, x, y, width, height, source ? source->m_hDC : nullptr, xSrc, ySrc, rop);
}

BOOL CDC::StretchBlt(int x, int y, int width, int height, CDC* source, int xSrc, int ySrc, int srcWidth, int srcHeight,
                     DWORD rop)
{
    return ::StretchBlt(m_hDC, x, y, width, height, source ? source->m_hDC : nullptr, xSrc, ySrc, srcWidth, srcHeight,
                        rop);
}

COLORREF CDC::SetBkColor(COLORREF colour)
{
    return ::SetBkColor(m_hDC, colour);
}

COLORREF CDC::SetTextColor(COLORREF colour)
{
    return ::SetTextColor(m_hDC, colour);
}

COLORREF CDC::GetBkColor() const
{
    return ::GetBkColor(m_hDC);
}

COLORREF CDC::GetTextColor() const
{
    return ::GetTextColor(m_hDC);
}

int CDC::SetBkMode(int mode)
{
    return ::SetBkMode(m_hDC, mode);
}

BOOL CDC::TextOut(int x, int y, const CString& text)
{
    return ::TextOutA(m_hDC, x, y, text, text.GetLength());
}

SIZE CDC::GetTextExtent(const CString& text) const
{
    SIZE size{0, 0};
    ::GetTextExtentPoint32A(m_hDC, text, text.GetLength(), &size);
    return size;
}

int CDC::GetDeviceCaps(int index) const
{
    return ::GetDeviceCaps(m_hDC, index);
}

void CDC::FillSolidRect(const RECT* rect, COLORREF colour)
{
    // An opaque ExtTextOut with no text fills the rectangle with the background colour, and the
    // previous colour is restored afterwards.
    COLORREF previous = ::SetBkColor(m_hDC, colour);
    ::ExtTextOutA(m_hDC, 0, 0, ETO_OPAQUE, rect, nullptr, 0, nullptr);
    ::SetBkColor(m_hDC, previous);
}

BOOL CDC::DrawIcon(int x, int y, HICON icon)
{
    return ::DrawIcon(m_hDC, x, y, icon);
}

COLORREF CDC::GetPixel(int x, int y) const
{
    return ::GetPixel(m_hDC, x, y);
}

#pragma once

#include <windows.h>

#include "CString.h"

class CGdiObject;

// A device context. A CDC that created its context (CreateCompatibleDC)
// deletes it in the destructor; one that only borrows a context is given it
// with Attach and hands it back with Detach before it goes. Move-only.
class CDC {
public:
    CDC() = default;
    virtual ~CDC();
    CDC(const CDC&) = delete;
    CDC& operator=(const CDC&) = delete;
    CDC(CDC&& other) noexcept;
    CDC& operator=(CDC&& other) noexcept;

    HDC GetSafeHdc() const { return m_hDC; }
    operator HDC() const { return m_hDC; }
    BOOL Attach(HDC dc);
    HDC Detach();
    BOOL DeleteDC();

    // A memory context compatible with `dc`, or with the screen when null.
    BOOL CreateCompatibleDC(CDC* dc);

    // Returns the object selected before, to be put back by the caller.
    HGDIOBJ SelectObject(CGdiObject* object);
    HGDIOBJ SelectObject(HGDIOBJ object);
    HPALETTE SelectPalette(HPALETTE palette, BOOL forceBackground);
    UINT RealizePalette();

    BOOL BitBlt(int x, int y, int width, int height, CDC* source, int xSrc, int ySrc, DWORD rop);
    BOOL StretchBlt(int x, int y, int width, int height, CDC* source, int xSrc, int ySrc, int srcWidth, int srcHeight,
                    DWORD rop);
    COLORREF SetBkColor(COLORREF colour);
    COLORREF SetTextColor(COLORREF colour);
    COLORREF GetBkColor() const;
    COLORREF GetTextColor() const;
    int SetBkMode(int mode);
    BOOL TextOut(int x, int y, const CString& text);
    SIZE GetTextExtent(const CString& text) const;
    int GetDeviceCaps(int index) const;
    void FillSolidRect(const RECT* rect, COLORREF colour);
    BOOL DrawIcon(int x, int y, HICON icon);
    COLORREF GetPixel(int x, int y) const;

    HDC m_hDC = nullptr;
};

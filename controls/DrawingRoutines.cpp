#include "DrawingRoutines.h"

#include <cstdlib>
#include <cstring>

#include "CBitmap.h"
#include "CClientDC.h"
#include "CDC.h"
#include "CFont.h"
#include "CWnd.h"
#include "ScopedSelection.h"

namespace {

// A context we only borrow: handed back, never deleted, on every way out.
class BorrowedDC {
public:
    explicit BorrowedDC(HDC dc) { m_dc.Attach(dc); }
    ~BorrowedDC() { m_dc.Detach(); }
    BorrowedDC(const BorrowedDC&) = delete;
    BorrowedDC& operator=(const BorrowedDC&) = delete;
    CDC* operator->() { return &m_dc; }
    CDC* get() { return &m_dc; }

private:
    CDC m_dc;
};

} // namespace

BOOL SetDlgItemFont(CWnd* dialog, int id, CFont* font, int points, BOOL bold, BOOL italic, BOOL underline)
{
    HWND dialogWindow = dialog ? dialog->m_hWnd : nullptr;
    int pixelsPerInch = 0;
    {
        CClientDC dc(dialogWindow);
        pixelsPerInch = dc.GetDeviceCaps(LOGPIXELSY);
    }

    LOGFONTA logFont;
    std::memset(&logFont, 0, sizeof(logFont));
    std::strcpy(logFont.lfFaceName, "Arial");
    // Positive: the cell height, internal leading included.
    logFont.lfHeight = std::abs(::MulDiv(points, pixelsPerInch, 72));
    logFont.lfWeight = bold ? FW_BOLD : FW_NORMAL;
    logFont.lfItalic = italic ? 1 : 0;
    logFont.lfUnderline = underline ? 1 : 0;

    HFONT created = nullptr;
    if (font) {
        font->CreateFontIndirect(&logFont);
        created = *font;
    }
    // A missing control is passed over, like every failure of these routines.
    if (HWND control = dialogWindow ? ::GetDlgItem(dialogWindow, id) : nullptr) {
        ::SendMessageA(control, WM_SETFONT, reinterpret_cast<WPARAM>(created), 0);
    }
    return TRUE;
}

void CopyBitmapRect(CDC* dc, CBitmap* dest, CBitmap* source, int left, int top, int right, int bottom)
{
    if (!source || !source->GetSafeHandle() || !dest) {
        return;
    }
    const int width = right - left;
    const int height = bottom - top;
    if (width <= 0 || height <= 0) {
        return;
    }
    CClientDC screen(static_cast<HWND>(nullptr));
    CDC* reference = dc && dc->GetSafeHdc() ? dc : &screen;
    if (!dest->CreateCompatibleBitmap(reference, width, height)) {
        return;
    }
    CDC destDC;
    CDC sourceDC;
    destDC.CreateCompatibleDC(reference);
    sourceDC.CreateCompatibleDC(reference);
    ScopedSelection destSelection(destDC, *dest);
    ScopedSelection sourceSelection(sourceDC, *source);
    destDC.StretchBlt(0, 0, width, height, &sourceDC, left, top, width, height, SRCCOPY);
}

void DrawTransparentBitmap(HDC hdc, int x, int y, int width, int height, HBITMAP source, int xSrc, int ySrc,
                           COLORREF transparent, HPALETTE palette)
{
    BITMAP sourceInfo;
    // Not a bitmap: nothing is drawn and the destination is left as it was.
    if (!hdc || !source || ::GetObjectA(source, sizeof(sourceInfo), &sourceInfo) == 0) {
        return;
    }
    BorrowedDC dest(hdc);
    CDC colourDC;
    CDC maskDC;
    CDC sourceDC;
    colourDC.CreateCompatibleDC(dest.get());
    maskDC.CreateCompatibleDC(dest.get());
    sourceDC.CreateCompatibleDC(dest.get());

    CBitmap colourBitmap;
    colourBitmap.CreateCompatibleBitmap(dest.get(), width, height);
    ScopedSelection colourSelection(colourDC, colourBitmap);

    if ((dest->GetDeviceCaps(RASTERCAPS) & RC_PALETTE) && palette) {
        dest->SelectPalette(palette, FALSE);
        dest->RealizePalette();
        colourDC.SelectPalette(palette, FALSE);
    }

    // From here on the image is in the destination's pixel format.
    ScopedSelection sourceSelection(sourceDC, source);
    colourDC.BitBlt(0, 0, width, height, &sourceDC, xSrc, ySrc, SRCCOPY);

    CBitmap maskBitmap;
    maskBitmap.CreateBitmap(width, height, 1, 1, nullptr);
    ScopedSelection maskSelection(maskDC, maskBitmap);

    // Colour to mono: pixels equal to the background colour become 1.
    colourDC.SetBkColor(transparent);
    maskDC.BitBlt(0, 0, width, height, &colourDC, 0, 0, SRCCOPY);

    // Mono to colour: 1 bits take the background (black), 0 bits the text
    // colour (white); ANDed, the transparent pixels of the image turn black.
    colourDC.SetBkColor(RGB(0, 0, 0));
    colourDC.SetTextColor(RGB(255, 255, 255));
    colourDC.BitBlt(0, 0, width, height, &maskDC, 0, 0, SRCAND);

    // Black holes in the destination where the image is opaque, then the image ORed in.
    dest->SetBkColor(RGB(255, 255, 255));
    dest->SetTextColor(RGB(0, 0, 0));
    dest->BitBlt(x, y, width, height, &maskDC, 0, 0, SRCAND);
    dest->BitBlt(x, y, width, height, &colourDC, 0, 0, SRCPAINT);

    sourceSelection.Restore();
    maskSelection.Restore();
    colourSelection.Restore();
    colourBitmap.DeleteObject();
    maskBitmap.DeleteObject();
    colourDC.DeleteDC();
    maskDC.DeleteDC();
    sourceDC.DeleteDC();
}

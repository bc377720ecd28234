/*
 * An owner-drawn push button that draws one of four private face bitmaps over the pixels already
 * at its place on screen. SetImages copies the faces, SetCaption paints the text into them once,
 * and DrawItem only picks a face and composes it, with black as the transparent colour. The mouse
 * handlers keep m_bHover up to date. The first move over the button sets it, takes the capture so
 * that later moves arrive from outside, and asks for a leave message. Leaving, losing focus or
 * losing the capture clears it or repaints.
 */
#include "CSkinButton.h"

#include <cstdlib>
#include <cstring>

#include "CClientDC.h"
#include "CFont.h"
#include "CRect.h"
#include "DrawingRoutines.h"
#include "ScopedSelection.h"

BEGIN_MESSAGE_MAP(CSkinButton, CButton)
ON_WM_KILLFOCUS()
ON_WM_MOUSEMOVE()
ON_WM_CAPTURECHANGED()
ON_WM_ERASEBKGND()
ON_WM_MOUSELEAVE()
END_MESSAGE_MAP()

CSkinButton::~CSkinButton()
{
    // The faces are private copies made by SetImages, so the button frees them itself.
    m_bmpNormal.DeleteObject();
    m_bmpHover.DeleteObject();
    m_bmpPressed.DeleteObject();
    m_bmpDisabled.DeleteObject();
}

// Example: an 80x24 face with a 41x15 caption gives dx = 19 and dy = 4, so the origin is (21, 4).
// A caption at least as wide or tall as the face gets 0 on that axis, without the nudge.
POINT CSkinButton::CaptionOrigin(int width, int height, int cx, int cy)
{
    // Integer halves, fraction dropped toward zero; the 2-pixel nudge applies to x only.
    const int dx = (width - cx) / 2;
    const int dy = (height - cy) / 2;
    return POINT{dx > 0 ? dx + 2 : 0, dy > 0 ? dy : 0};
}

void CSkinButton::SetImages(int left, int top, int right, int bottom, CBitmap* normal, CBitmap* hover, CBitmap* pressed,
                            CBitmap* disabled)
{
    // The window's context gives the copies the screen's pixel format.
    CClientDC dc(this);
    // A second call replaces the faces; an empty source then leaves its face empty too.
    m_bmpNormal.DeleteObject();
    m_bmpHover.DeleteObject();
    m_bmpPressed.DeleteObject();
    m_bmpDisabled.DeleteObject();
    CopyBitmapRect(&dc, &m_bmpNormal, normal, left, top, right, bottom);
    CopyBitmapRect(&dc, &m_bmpHover, hover, left, top, right, bottom);
    CopyBitmapRect(&dc, &m_bmpPressed, pressed, left, top, right, bottom);
    CopyBitmapRect(&dc, &m_bmpDisabled, disabled, left, top, right, bottom);
    // SetImages may run before the button has a window, and then the style is left alone.
    if (m_hWnd) {
        ModifyStyle(WS_BORDER | WS_TABSTOP, 0);
    }
}

BOOL CSkinButton::SetCaption(const CString& text, int points, COLORREF hoverColour, COLORREF normalColour,
                             COLORREF pressedColour)
{
    if (!m_hWnd) {
        return FALSE;
    }
    BITMAP normalInfo;
    std::memset(&normalInfo, 0, sizeof(normalInfo));
    // Only the normal face's size places the caption on all four faces. With no normal face,
    // GetBitmap leaves zeros and the caption goes to (0, 0).
    m_bmpNormal.GetBitmap(&normalInfo);

    CFont font; // declared first: the window's context is released before the font goes
    CClientDC dc(this);
    LOGFONTA logFont;
    std::memset(&logFont, 0, sizeof(logFont));
    std::strcpy(logFont.lfFaceName, "Arial");
    // A positive height is the cell height. 12 points at 96 pixels per inch gives MulDiv(12, 96,
    // 72) = 16 pixels.
    logFont.lfHeight = std::abs(::MulDiv(points, dc.GetDeviceCaps(LOGPIXELSY), 72));
    logFont.lfWeight = FW_NORMAL;
    font.CreateFontIndirect(&logFont);

    SIZE extent;
    {
        // The font is selected only for measuring and is put back when this block ends.
        ScopedSelection selected(dc, font);
        extent = dc.GetTextExtent(text);
    }
    const POINT at = CaptionOrigin(normalInfo.bmWidth, normalInfo.bmHeight, extent.cx, extent.cy);

    const struct {
        CBitmap* image;
        COLORREF colour;
    } faces[] = {{&m_bmpNormal, normalColour},
                 {&m_bmpHover, hoverColour},
                 {&m_bmpPressed, pressedColour},
                 {&m_bmpDisabled, pressedColour}};
    for (const auto& face : faces) {
        // An empty face stays empty, so it still has nothing to draw text on.
        if (!face.image->GetSafeHandle()) {
            continue;
        }
        CDC memory;
        memory.CreateCompatibleDC(&dc);
        // Both selections are declared after memory, so they are undone before memory is
        // destroyed, which frees the face bitmap again at each loop end.
        ScopedSelection image(memory, *face.image);
        memory.SetBkMode(TRANSPARENT);
        ScopedSelection caption(memory, font);
        memory.SetTextColor(face.colour);
        // The text becomes part of the face bitmap. DrawItem never draws text.
        memory.TextOut(at.x, at.y, text);
    }
    return TRUE;
}

void CSkinButton::PreSubclassWindow()
{
    const DWORD style = GetStyle();
    // Push and default push buttons alike become owner-drawn.
    SendMessage(BM_SETSTYLE, (style & 0xFF) | BS_OWNERDRAW, TRUE);
    CButton::PreSubclassWindow();
    // Subclassing can bring the tab stop back, so it is dropped again after the base call.
    ModifyStyle(WS_TABSTOP, 0);
}

void CSkinButton::DrawItem(LPDRAWITEMSTRUCT drawItem)
{
    if (!drawItem) {
        return;
    }
    // Focus and the other state bits are not used: no focus rectangle, ever.
    const bool pushed = (drawItem->itemState & ODS_SELECTED) != 0;
    const bool disabled = (drawItem->itemState & ODS_DISABLED) != 0;
    CRect client;
    GetClientRect(client);

    CDC item;
    // The context belongs to the system. It is detached at the end so that the CDC does not delete
    // it.
    item.Attach(drawItem->hDC);
    CDC surfaceDC;
    surfaceDC.CreateCompatibleDC(&item);
    CBitmap surface;
    surface.LoadBitmap(kSurfaceBitmapId);

    BITMAP pressedInfo;
    std::memset(&pressedInfo, 0, sizeof(pressedInfo));
    m_bmpPressed.GetBitmap(&pressedInfo);
    // Every face is taken to be the pressed face's size.
    const int width = pressedInfo.bmWidth;
    const int height = pressedInfo.bmHeight;

    // Without the surface resource, or with a face larger than it, paint on a
    // surface of the face's size so that the face is still drawn whole.
    BITMAP surfaceInfo;
    std::memset(&surfaceInfo, 0, sizeof(surfaceInfo));
    if (!surface.GetBitmap(&surfaceInfo) || surfaceInfo.bmWidth < width || surfaceInfo.bmHeight < height) {
        surface.CreateCompatibleBitmap(&item, width > 0 ? width : 1, height > 0 ? height : 1);
    }
    {
        ScopedSelection selected(surfaceDC, surface);
        // Copying what is on screen at the button into the surface first is what lets black parts
        // of the face show the background.
        surfaceDC.BitBlt(0, 0, width, height, &item, 0, 0, SRCCOPY);
        // Pressed wins over hover, hover over disabled, disabled over normal. A disabled button
        // that is hovered shows the hover face.
        CBitmap* face = pushed ? &m_bmpPressed : m_bHover ? &m_bmpHover : disabled ? &m_bmpDisabled : &m_bmpNormal;
        DrawTransparentBitmap(surfaceDC, 0, 0, client.Width(), client.Height(), *face, 0, 0, RGB(0, 0, 0), nullptr);
        item.BitBlt(0, 0, width, height, &surfaceDC, 0, 0, SRCCOPY);
    }
    surfaceDC.DeleteDC();
    surface.DeleteObject();
    item.Detach();
}

void CSkinButton::OnKillFocus(CWnd* newWnd)
{
    CButton::OnKillFocus(newWnd);
    m_bHover = FALSE;
    Invalidate();
}

void CSkinButton::OnMouseMove(UINT flags, CPoint point)
{
    CButton::OnMouseMove(flags, point);
    // With the left button held and no hover, a drag that began elsewhere is passing over, so it
    // is ignored.
    if ((flags & MK_LBUTTON) && !m_bHover) {
        return;
    }
    // The first move over the button while the program is active sets hover and captures the
    // mouse, so moves outside the client area still arrive here.
    if (::GetCapture() != m_hWnd && ::GetActiveWindow() && GetOwner()) {
        m_bHover = TRUE;
        SetCapture();
        TrackLeave();
        Invalidate();
        return;
    }
    POINT screen = point;
    ClientToScreen(&screen);
    HWND under = ::WindowFromPoint(screen);
    // The pointer is still over the button, or over no window, so nothing changes.
    if (!under || under == m_hWnd) {
        return;
    }
    if (m_bHover) {
        m_bHover = FALSE;
        Invalidate();
    }
    if (!(flags & MK_LBUTTON)) {
        ::ReleaseCapture();
    }
}

void CSkinButton::OnCaptureChanged(CWnd* wnd)
{
    if (m_bHover) {
        ::ReleaseCapture();
        Invalidate();
    }
    CButton::OnCaptureChanged(wnd);
}

// Nothing is erased, because DrawItem paints the whole face over what is there.
BOOL CSkinButton::OnEraseBkgnd(CDC*)
{
    return FALSE;
}

void CSkinButton::OnMouseLeave()
{
    CButton::OnMouseLeave();
    if (!m_bHover) {
        return;
    }
    m_bHover = FALSE;
    Invalidate();
    // As for a move onto another window: a held left button keeps the capture for the click.
    if (!(::GetKeyState(VK_LBUTTON) & 0x8000) && ::GetCapture() == m_hWnd) {
        ::ReleaseCapture();
    }
}

void CSkinButton::TrackLeave()
{
    TRACKMOUSEEVENT track;
    std::memset(&track, 0, sizeof(track));
    track.cbSize = sizeof(track);
    // TME_LEAVE sends a single leave message, so each new hover asks again.
    track.dwFlags = TME_LEAVE;
    track.hwndTrack = m_hWnd;
    ::TrackMouseEvent(&track);
}

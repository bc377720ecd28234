#pragma once

// An owner-drawn push button whose face is one of four bitmaps (normal,
// hover, pressed, disabled) laid over what the screen already shows at its
// place, black being transparent. The caption is painted into the faces once
// by SetCaption; painting never draws text.
//
// Use, after DDX_Control has attached the button: SetImages, SetCaption, then
// size the button to the faces (SetWindowPos with SWP_NOMOVE).

#include "CBitmap.h"
#include "CButton.h"

class CSkinButton : public CButton {
public:
    // The off-screen surface of every paint, loaded afresh by DrawItem.
    static constexpr UINT kSurfaceBitmapId = 139;

    CSkinButton() = default;
    ~CSkinButton() override;

    // Takes private copies of the rectangle of each source in the screen's
    // format; the caller keeps (and may delete) the sources. A source without
    // a bitmap leaves that face empty. Also drops WS_BORDER and WS_TABSTOP.
    void SetImages(int left, int top, int right, int bottom, CBitmap* normal, CBitmap* hover, CBitmap* pressed,
                   CBitmap* disabled);
    // Paints `text` in Arial `points` into the four faces: normal colour on
    // the normal face, hover colour on the hover face, pressed colour on the
    // pressed and disabled faces. FALSE, and nothing done, without a window.
    BOOL SetCaption(const CString& text, int points, COLORREF hoverColour, COLORREF normalColour,
                    COLORREF pressedColour);

    // Where SetCaption puts a cx x cy caption on a width x height face.
    static POINT CaptionOrigin(int width, int height, int cx, int cy);

    BOOL IsHovering() const { return m_bHover; }

protected:
    void PreSubclassWindow() override;
    void DrawItem(LPDRAWITEMSTRUCT drawItem) override;

    void OnKillFocus(CWnd* newWnd);
    void OnMouseMove(UINT flags, CPoint point);
    void OnCaptureChanged(CWnd* wnd);
    BOOL OnEraseBkgnd(CDC* dc);
    // Ends the hover where a captured window gets no mouse moves once the
    // pointer leaves the program's windows (Wine).
    void OnMouseLeave();

    DECLARE_MESSAGE_MAP()

private:
    void TrackLeave();

    BOOL m_bHover = FALSE;
    CBitmap m_bmpNormal;
    CBitmap m_bmpHover;
    CBitmap m_bmpPressed;
    CBitmap m_bmpDisabled;
};

#pragma once

// Drawing routines shared by the skin button and the dialogs. They keep no
// state and create and free every temporary drawing object within the call.

#include <windows.h>

class CWnd;
class CFont;
class CDC;
class CBitmap;

// Gives control `id` of `dialog` an Arial font of `points` (cell height from
// the screen's LOGPIXELSY), created into the caller's empty `font`, which must
// outlive the control's use of it. bold/italic/underline count when non-zero.
// Always TRUE.
BOOL SetDlgItemFont(CWnd* dialog, int id, CFont* font, int points, BOOL bold, BOOL italic, BOOL underline);

// Copies the rectangle [left, right) x [top, bottom) of `source` into a new
// bitmap in `dc`'s pixel format, owned by `dest`. Does nothing when `source`
// holds no bitmap.
void CopyBitmapRect(CDC* dc, CBitmap* dest, CBitmap* source, int left, int top, int right, int bottom);

// Draws width x height of `source` from (xSrc, ySrc) at (x, y) of `hdc`,
// leaving every destination pixel whose source pixel (in the destination's
// format) equals `transparent` untouched. Leaves the destination's background
// colour white and text colour black. `palette` is used only on palette
// devices.
void DrawTransparentBitmap(HDC hdc, int x, int y, int width, int height, HBITMAP source, int xSrc, int ySrc,
                           COLORREF transparent, HPALETTE palette);

/*
 * Test helpers that draw pixels, build button faces, host a dialog and run the message loop.
 * DibSurface owns a memory DC with a top-down DIB section selected into it, and all of its pixel
 * access goes through SetPixel and GetPixel on that DC. MakeFace paints a face on such a surface
 * and then blits it into a bitmap in the screen's format. ModelessDialog creates a dialog from a
 * template, routes its messages through the host window and destroys it on scope exit. PumpUntil
 * and PumpPending dispatch the thread's queued messages. A surface must be Unselect-ed before its
 * bitmap is selected into another DC, because a bitmap can be selected into only one DC at a time.
 */
#include "ControlsTestSupport.h"

#include "AfxGlobals.h"

DibSurface::DibSurface(int width, int height, int bits) : m_width(width), m_height(height)
{
    struct {
        BITMAPINFOHEADER header;
        DWORD masks[3];
    } info{};
    info.header.biSize = sizeof(BITMAPINFOHEADER);
    info.header.biWidth = width;
    // A negative height makes the DIB top-down, so row y = 0 is the top scanline, as with window
    // coordinates.
    info.header.biHeight = -height;
    info.header.biPlanes = 1;
    info.header.biBitCount = static_cast<WORD>(bits);
    info.header.biCompression = BI_RGB; // 16 bits: 5-5-5
    void* pixels = nullptr;
    // The DC is compatible with the screen; the DIB's own format (24 or 16 bits) still decides how
    // the pixels are stored.
    m_dc = ::CreateCompatibleDC(nullptr);
    m_bitmap = ::CreateDIBSection(m_dc, reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS, &pixels, nullptr, 0);
    // The DC's previous bitmap is kept so that Unselect and the destructor can put it back.
    m_previous = ::SelectObject(m_dc, m_bitmap);
}

DibSurface::~DibSurface()
{
    // The DIB is unselected first, because DeleteObject does not delete a bitmap that is still
    // selected into a DC.
    Unselect();
    ::DeleteObject(m_bitmap);
    ::DeleteDC(m_dc);
}

void DibSurface::Unselect()
{
    if (m_previous) {
        ::SelectObject(m_dc, m_previous);
        // Clearing the handle makes a second call do nothing; after it, Set and Get no longer
        // reach the DIB.
        m_previous = nullptr;
    }
}

void DibSurface::Fill(COLORREF colour)
{
    for (int y = 0; y < m_height; ++y) {
        for (int x = 0; x < m_width; ++x) {
            Set(x, y, colour);
        }
    }
}

void DibSurface::Set(int x, int y, COLORREF colour)
{
    ::SetPixel(m_dc, x, y, colour);
}

COLORREF DibSurface::Get(int x, int y) const
{
    // The colour comes back as the DIB stores it, so on a 16-bit surface it can differ from what
    // Set wrote.
    return ::GetPixel(m_dc, x, y);
}

std::vector<COLORREF> DibSurface::Pixels() const
{
    // Row-major, top row first, width * height entries; tests compare whole renders with it.
    std::vector<COLORREF> all;
    for (int y = 0; y < m_height; ++y) {
        for (int x = 0; x < m_width; ++x) {
            all.push_back(Get(x, y));
        }
    }
    return all;
}

bool IsFaceEnd(int x, int width)
{
    // With a width of 93, this is columns 0 to 2 and 90 to 92.
    return x < 3 || x >= width - 3;
}

CBitmap MakeFace(COLORREF colour, int width, int height)
{
    DibSurface face(width, height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            face.Set(x, y, IsFaceEnd(x, width) ? RGB(0, 0, 0) : colour);
        }
    }
    // A screen-compatible copy, as LoadBitmap would give.
    HDC screen = ::GetDC(nullptr);
    CBitmap result;
    // A bitmap compatible with the screen DC has the screen's format rather than the 24-bit DIB
    // format.
    result.Attach(::CreateCompatibleBitmap(screen, width, height));
    HDC memory = ::CreateCompatibleDC(screen);
    HGDIOBJ previous = ::SelectObject(memory, result.m_hObject);
    ::BitBlt(memory, 0, 0, width, height, face.dc(), 0, 0, SRCCOPY);
    ::SelectObject(memory, previous);
    ::DeleteDC(memory);
    ::ReleaseDC(nullptr, screen);
    return result;
}

namespace {
INT_PTR CALLBACK PlainDialogProc(HWND, UINT message, WPARAM, LPARAM)
{
    // Returning TRUE for WM_INITDIALOG lets the dialog manager set the initial focus.
    return message == WM_INITDIALOG ? TRUE : FALSE;
}
} // namespace

ModelessDialog::ModelessDialog(UINT templateId, CWnd& host, int screenX, int screenY) : m_host(host)
{
    AfxInitCommonControls();
    // Keep the pointer off the dialog, so that no stray mouse move starts a hover.
    ::SetCursorPos(1010, 750);
    m_hwnd =
        ::CreateDialogParamA(::GetModuleHandleA(nullptr), MAKEINTRESOURCEA(templateId), nullptr, &PlainDialogProc, 0);
    if (m_hwnd) {
        // Only a window that was created is subclassed, so the host's message map sees every later
        // message.
        m_host.SubclassWindow(m_hwnd);
        ::SetWindowPos(m_hwnd, nullptr, screenX, screenY, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
        ::ShowWindow(m_hwnd, SW_SHOW);
        ::SetForegroundWindow(m_hwnd);
        ::SetActiveWindow(m_hwnd);
        ::UpdateWindow(m_hwnd);
        // This drains the show, activation and paint messages so that a test starts from a settled
        // window.
        PumpPending();
    }
}

ModelessDialog::~ModelessDialog()
{
    // The window may already be gone, for example when it was destroyed with its dialog.
    if (m_hwnd && ::IsWindow(m_hwnd)) {
        ::DestroyWindow(m_hwnd);
    }
    // This dispatches the messages that destruction left in the queue.
    PumpPending();
}

bool PumpUntil(const std::function<bool()>& done, DWORD timeoutMs)
{
    // Unsigned subtraction keeps the elapsed time right across a GetTickCount wrap.
    const DWORD start = ::GetTickCount();
    MSG msg;
    // If done already holds, the function returns true without pumping.
    while (!done()) {
        if (::GetTickCount() - start > timeoutMs) {
            return false;
        }
        while (::PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            ::TranslateMessage(&msg);
            ::DispatchMessageA(&msg);
        }
        ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    }
    return true;
}

void PumpPending()
{
    MSG msg;
    // The loop never blocks; it returns as soon as the queue is empty.
    while (::PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        ::TranslateMessage(&msg);
        ::DispatchMessageA(&msg);
    }
}

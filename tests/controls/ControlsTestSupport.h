#pragma once

// Helpers of the controls tests: DIB sections whose pixels a test can set
// and read, synthetic button faces, and a modeless dialog from a test
// template whose messages run through the class layer.

#include <windows.h>

#include <functional>
#include <vector>

#include "CBitmap.h"
#include "CWnd.h"

// A top-down DIB section of `bits` bits per pixel, selected into its own memory DC.
class DibSurface {
public:
    DibSurface(int width, int height, int bits = 24);
    ~DibSurface();
    DibSurface(const DibSurface&) = delete;
    DibSurface& operator=(const DibSurface&) = delete;

    HDC dc() const { return m_dc; }
    HBITMAP bitmap() const { return m_bitmap; }
    int width() const { return m_width; }
    int height() const { return m_height; }
    void Fill(COLORREF colour);
    void Set(int x, int y, COLORREF colour);
    COLORREF Get(int x, int y) const;
    // Lets the bitmap go from the DC, so that it can be selected elsewhere.
    void Unselect();
    std::vector<COLORREF> Pixels() const;

private:
    int m_width;
    int m_height;
    HDC m_dc = nullptr;
    HBITMAP m_bitmap = nullptr;
    HGDIOBJ m_previous = nullptr;
};

// A 93 x 31, 24-bit face: `colour` inside, black in the 3-pixel columns at
// each end, like the curved ends of the program's faces.
CBitmap MakeFace(COLORREF colour, int width = 93, int height = 31);
bool IsFaceEnd(int x, int width = 93);

// A modeless dialog from `templateId`; its messages go through `host`'s map.
class ModelessDialog {
public:
    ModelessDialog(UINT templateId, CWnd& host, int screenX = 40, int screenY = 40);
    ~ModelessDialog();
    ModelessDialog(const ModelessDialog&) = delete;
    ModelessDialog& operator=(const ModelessDialog&) = delete;
    HWND hwnd() const { return m_hwnd; }

private:
    HWND m_hwnd = nullptr;
    CWnd& m_host;
};

// Dispatches the thread's messages until `done` holds or `timeoutMs` passes.
bool PumpUntil(const std::function<bool()>& done, DWORD timeoutMs = 2000);
void PumpPending();

#pragma once

#include "CDC.h"

class CWnd;

// BeginPaint / EndPaint for one WM_PAINT. Neither copyable nor movable: the
// paint belongs to the window and the handler that received it.
class CPaintDC : public CDC {
public:
    explicit CPaintDC(CWnd* window);
    ~CPaintDC() override;
    CPaintDC(CPaintDC&&) = delete;
    CPaintDC& operator=(CPaintDC&&) = delete;

    PAINTSTRUCT m_ps{};

private:
    HWND m_hWnd;
};

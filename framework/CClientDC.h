#pragma once

#include "CDC.h"

class CWnd;

// The device context of a window's client area (GetDC), released in the
// destructor. Null window: the screen.
class CClientDC : public CDC {
public:
    explicit CClientDC(CWnd* window);
    explicit CClientDC(HWND window);
    ~CClientDC() override;
    CClientDC(CClientDC&& other) noexcept;
    CClientDC& operator=(CClientDC&&) = delete;

private:
    HWND m_hWnd;
};

/*
 * A move-only brush over the GDI object base, usable directly as an HBRUSH.
 */
#pragma once

#include "CGdiObject.h"

class CBrush : public CGdiObject {
public:
    CBrush() = default;
    CBrush(CBrush&&) noexcept = default;
    CBrush& operator=(CBrush&&) noexcept = default;

    BOOL CreateSolidBrush(COLORREF colour);

    operator HBRUSH() const { return static_cast<HBRUSH>(m_hObject); }
};

/*
 * A move-only bitmap over the GDI object base that is created or loaded once and converts to
 * HBITMAP wherever Windows calls need one.
 */
#pragma once

#include "CGdiObject.h"

class CDC;

class CBitmap : public CGdiObject {
public:
    CBitmap() = default;
    CBitmap(CBitmap&&) noexcept = default;
    CBitmap& operator=(CBitmap&&) noexcept = default;

    // From the resources of AfxGetResourceHandle().
    BOOL LoadBitmap(UINT resourceId);
    BOOL CreateCompatibleBitmap(CDC* dc, int width, int height);
    BOOL CreateBitmap(int width, int height, UINT planes, UINT bitsPerPixel, const void* bits);
    int GetBitmap(BITMAP* info) const;

    operator HBITMAP() const { return static_cast<HBITMAP>(m_hObject); }
};

/*
 * Each creator obtains a bitmap handle from GDI and passes it to Attach, so every result is
 * Attach's.
 */
#include "CBitmap.h"

#include "AfxGlobals.h"
#include "CDC.h"

BOOL CBitmap::LoadBitmap(UINT resourceId)
{
    return Attach(::LoadBitmapA(AfxGetResourceHandle(), MAKEINTRESOURCEA(resourceId)));
}

BOOL CBitmap::CreateCompatibleBitmap(CDC* dc, int width, int height)
{
    return Attach(::CreateCompatibleBitmap(dc ? dc->GetSafeHdc() : nullptr, width, height));
}

BOOL CBitmap::CreateBitmap(int width, int height, UINT planes, UINT bitsPerPixel, const void* bits)
{
    return Attach(::CreateBitmap(width, height, planes, bitsPerPixel, bits));
}

int CBitmap::GetBitmap(BITMAP* info) const
{
    // Returns 0 when nothing is attached or info is null, without calling GetObjectA.
    if (!m_hObject || !info) {
        return 0;
    }
    return ::GetObjectA(m_hObject, sizeof(BITMAP), info);
}

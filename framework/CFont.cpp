/*
 * Creates a font from a LOGFONTA, deleting any font held before; a null or failed creation leaves
 * the object empty and returns FALSE.
 */
#include "CFont.h"

BOOL CFont::CreateFontIndirect(const LOGFONTA* logFont)
{
    return Attach(logFont ? ::CreateFontIndirectA(logFont) : nullptr);
}

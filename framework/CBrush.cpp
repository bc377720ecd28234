/*
 * Creates a solid brush of the given colour and attaches its handle.
 */
#include "CBrush.h"

BOOL CBrush::CreateSolidBrush(COLORREF colour)
{
    return Attach(::CreateSolidBrush(colour));
}

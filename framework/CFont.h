/*
 * A font owned as a CGdiObject, created from a LOGFONTA and usable wherever an HFONT is expected.
 */
#pragma once

#include "CGdiObject.h"

class CFont : public CGdiObject {
public:
    CFont() = default;
    CFont(CFont&&) noexcept = default;
    CFont& operator=(CFont&&) noexcept = default;

    BOOL CreateFontIndirect(const LOGFONTA* logFont);

    operator HFONT() const { return static_cast<HFONT>(m_hObject); }
};

/*
 * Implements the out-of-line string operations. Formatting measures the result first and then
 * writes it. Replacement scans without overlap. Comparison folds only ASCII letters. Find, Left
 * and Mid return -1 or an empty string for positions outside the text, and clamp counts that run
 * past its end.
 */
#include "CString.h"

#include <cstdio>
#include <cstring>
#include <vector>

void CString::Format(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    FormatV(format, args);
    va_end(args);
}

void CString::FormatV(const char* format, va_list args)
{
    va_list probe;
    // vsnprintf uses up a va_list, so the size probe runs on a copy and the writing pass still
    // gets args unread.
    va_copy(probe, args);
    const int needed = std::vsnprintf(nullptr, 0, format, probe);
    va_end(probe);
    if (needed < 0) {
        m_text.clear();
        return;
    }
    // One extra byte for the terminator that vsnprintf writes; assign then keeps exactly `needed`
    // characters.
    std::vector<char> buffer(static_cast<std::size_t>(needed) + 1);
    std::vsnprintf(buffer.data(), buffer.size(), format, args);
    m_text.assign(buffer.data(), static_cast<std::size_t>(needed));
}

int CString::Replace(const char* from, const char* to)
{
    const std::size_t fromLength = from ? std::strlen(from) : 0;
    if (fromLength == 0)
        return 0;
    const std::string replacement = to ? to : "";
    std::string result;
    int count = 0;
    std::size_t pos = 0;
    for (;;) {
        // The search resumes past each hit, so hits never overlap: replacing "aa" with "b" in
        // "aaa" gives "ba" and a count of 1.
        const std::size_t hit = m_text.find(from, pos, fromLength);
        if (hit == std::string::npos)
            break;
        result.append(m_text, pos, hit - pos);
        result += replacement;
        pos = hit + fromLength;
        ++count;
    }
    // With no hit the text is left untouched and no copy is made.
    if (count > 0) {
        result.append(m_text, pos, std::string::npos);
        m_text = std::move(result);
    }
    return count;
}

int CString::CompareNoCase(const char* other) const
{
    const char* a = m_text.c_str();
    const char* b = other ? other : "";
    for (;; ++a, ++b) {
        // Only A to Z are folded, so bytes above 127 compare by their unsigned value.
        auto lower = [](unsigned char c) { return (c >= 'A' && c <= 'Z') ? c + ('a' - 'A') : c; };
        const int ca = lower(static_cast<unsigned char>(*a));
        const int cb = lower(static_cast<unsigned char>(*b));
        if (ca != cb)
            return ca < cb ? -1 : 1;
        // Reached only when both strings end together; a prefix compares lower, since its 0
        // differs from the other string's next character.
        if (ca == 0)
            return 0;
    }
}

int CString::Find(const char* what, int start) const
{
    // A start equal to the length is accepted; it finds nothing, except an empty `what`, which
    // matches at the end.
    if (!what || start < 0 || start > GetLength())
        return -1;
    const std::size_t hit = m_text.find(what, static_cast<std::size_t>(start));
    return hit == std::string::npos ? -1 : static_cast<int>(hit);
}

CString CString::Left(int count) const
{
    if (count <= 0)
        return {};
    // substr clamps a count past the end, so Left(100) of a 5-character string returns all 5.
    return CString(m_text.substr(0, static_cast<std::size_t>(count)));
}

CString CString::Mid(int first) const
{
    if (first < 0)
        first = 0;
    if (first >= GetLength())
        return {};
    return CString(m_text.substr(static_cast<std::size_t>(first)));
}

CString CString::Mid(int first, int count) const
{
    if (first < 0)
        first = 0;
    if (first >= GetLength() || count <= 0)
        return {};
    // Like Left, a count running past the end is cut at the end of the text.
    return CString(m_text.substr(static_cast<std::size_t>(first), static_cast<std::size_t>(count)));
}

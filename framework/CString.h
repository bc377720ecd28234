#pragma once

// An 8-bit (ANSI) string in the manner the dialogs, the test log and the
// profile-file calls expect. Portable: the native build uses it too.

#include <cstdarg>
#include <string>
#include <string_view>

class CString {
public:
    CString() = default;
    CString(const char* text) : m_text(text ? text : "") {}
    CString(const char* text, int length) : m_text(text ? std::string(text, static_cast<std::size_t>(length)) : "") {}
    CString(std::string text) : m_text(std::move(text)) {}
    CString(std::string_view text) : m_text(text) {}

    // printf-style formatting; replaces the contents.
    void Format(const char* format, ...)
#if defined(__GNUC__)
        __attribute__((format(printf, 2, 3)))
#endif
        ;
    void FormatV(const char* format, va_list args);

    // Replaces every occurrence of `from` with `to`, scanning left to right
    // without rescanning what was inserted; returns the number replaced.
    int Replace(const char* from, const char* to);

    // Like strcmp, ignoring ASCII letter case.
    int CompareNoCase(const char* other) const;

    int GetLength() const
    {
        return static_cast<int>(m_text.size());
    }
    bool IsEmpty() const
    {
        return m_text.empty();
    }
    void Empty()
    {
        m_text.clear();
    }
    int Find(const char* what, int start = 0) const;
    CString Left(int count) const;
    CString Mid(int first) const;
    CString Mid(int first, int count) const;
    char GetAt(int index) const
    {
        return m_text[static_cast<std::size_t>(index)];
    }

    operator const char*() const
    {
        return m_text.c_str();
    }
    const char* c_str() const
    {
        return m_text.c_str();
    }
    const std::string& str() const
    {
        return m_text;
    }

    CString& operator=(const char* text)
    {
        m_text = text ? text : "";
        return *this;
    }
    CString& operator+=(const CString& other)
    {
        m_text += other.m_text;
        return *this;
    }
    CString& operator+=(const char* text)
    {
        m_text += text ? text : "";
        return *this;
    }
    CString& operator+=(char c)
    {
        m_text += c;
        return *this;
    }

    friend CString operator+(const CString& a, const CString& b)
    {
        return CString(a.m_text + b.m_text);
    }
    friend CString operator+(const CString& a, const char* b)
    {
        return CString(a.m_text + (b ? b : ""));
    }
    friend CString operator+(const char* a, const CString& b)
    {
        return CString((a ? a : "") + b.m_text);
    }
    friend bool operator==(const CString& a, const CString& b)
    {
        return a.m_text == b.m_text;
    }
    friend bool operator==(const CString& a, const char* b)
    {
        return a.m_text == (b ? b : "");
    }

private:
    std::string m_text;
};

#pragma once

// The text of a profile (INI) file and the two operations the portable
// profile service needs. Copes with any bytes: lines without a section,
// garbage, NUL bytes, LF-only or CR LF line ends, no final line end.

#include <optional>
#include <string>
#include <string_view>

class ProfileText {
public:
    explicit ProfileText(std::string text) : m_text(std::move(text)) {}

    // The raw value of the first `key` in the first section named `section`
    // (ASCII case-insensitive, surrounding blanks ignored), with leading and
    // trailing blanks removed; nullopt when the section or key is missing.
    std::optional<std::string> FindValue(std::string_view section, std::string_view key) const;

    // Sets the first `key` in the first `section` to `value`. Only the line
    // of that key changes; a missing key is added after the section's last
    // non-blank line and a missing section at the end, with CR LF line ends.
    void SetValue(std::string_view section, std::string_view key, std::string_view value);

    const std::string& Text() const { return m_text; }

private:
    std::string m_text;
};

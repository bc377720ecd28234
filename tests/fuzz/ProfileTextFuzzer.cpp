// The portable profile parser on any bytes. Input: "section\0key\0value\0"
// followed by the file's text; without three NUL bytes the whole input is
// the text and the program's own names are used.

#include "ProfileText.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f' || c == '\x1a';
}

// A name or value the file can hold as it is: one line, no blanks around it.
bool FitsOneLine(std::string_view text)
{
    if (!text.empty() && (IsBlank(text.front()) || IsBlank(text.back())))
        return false;
    return text.find_first_of("\r\n") == std::string_view::npos;
}

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    std::string_view section = "IP Setting";
    std::string_view key = "UserDefinedIP";
    std::string_view value = "10.0.0.1";
    std::string_view text = input;
    const std::size_t first = input.find('\0');
    const std::size_t second = first == std::string_view::npos ? first : input.find('\0', first + 1);
    const std::size_t third = second == std::string_view::npos ? second : input.find('\0', second + 1);
    if (third != std::string_view::npos) {
        section = input.substr(0, first);
        key = input.substr(first + 1, second - first - 1);
        value = input.substr(second + 1, third - second - 1);
        text = input.substr(third + 1);
    }

    ProfileText profile{std::string(text)};
    (void)profile.FindValue(section, key);
    const auto otherBefore = profile.FindValue("Other", "A");
    profile.SetValue(section, key, value);

    // A key the file can hold reads back as written, and a key of another
    // section is untouched by the write.
    const bool sectionFits = FitsOneLine(section) && section.find(']') == std::string_view::npos &&
                             section.find_first_of("\xef") == std::string_view::npos;
    const bool keyFits = FitsOneLine(key) && !key.empty() && key.front() != '[' && key.front() != '\xef' &&
                         key.find('=') == std::string_view::npos;
    // Names and values with line breaks write extra lines, as the Windows
    // service does; only one-line writes are held to these checks.
    if (!sectionFits || !keyFits || !FitsOneLine(value))
        return 0;
    Check(profile.FindValue(section, key) == std::string(value));
    std::string folded(section);
    for (char& c : folded)
        c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    if (folded != "other")
        Check(profile.FindValue("Other", "A") == otherBefore);
    return 0;
}

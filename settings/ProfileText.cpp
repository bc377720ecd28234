#include "ProfileText.h"

#include <cstddef>
#include <vector>

namespace {

// Blanks around names and values are not part of them; Ctrl-Z is the old
// end-of-file mark that editors leave behind.
bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f' || c == '\x1a';
}

std::string_view Trim(std::string_view text)
{
    while (!text.empty() && IsBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

char FoldAscii(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool EqualNoCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (FoldAscii(a[i]) != FoldAscii(b[i]))
            return false;
    }
    return true;
}

enum class LineKind { Blank, Section, Key, Other };

struct Line {
    std::size_t begin = 0; // first byte of the line
    std::size_t end = 0;   // one past the line's content, before its line end
    std::size_t next = 0;  // first byte of the following line
    LineKind kind = LineKind::Other;
    std::string_view name;  // section or key name
    std::string_view value; // key value
};

// A UTF-8 byte-order mark, as some editors write, is not part of the first line.
std::size_t ByteOrderMarkLength(std::string_view text)
{
    return text.substr(0, 3) == "\xef\xbb\xbf" ? 3 : 0;
}

// Lines end with LF, CR LF or a lone CR.
std::vector<Line> SplitLines(std::string_view text)
{
    std::vector<Line> lines;
    std::size_t pos = ByteOrderMarkLength(text);
    while (pos < text.size()) {
        Line line;
        line.begin = pos;
        const std::size_t lineEnd = text.find_first_of("\r\n", pos);
        line.end = lineEnd == std::string_view::npos ? text.size() : lineEnd;
        line.next = line.end;
        if (line.next < text.size())
            line.next +=
                (text[line.next] == '\r' && line.next + 1 < text.size() && text[line.next + 1] == '\n') ? 2 : 1;
        const std::string_view content = Trim(text.substr(line.begin, line.end - line.begin));
        const std::size_t close = content.rfind(']');
        if (content.empty()) {
            line.kind = LineKind::Blank;
        } else if (content.front() == '[' && close != std::string_view::npos && close > 0) {
            line.kind = LineKind::Section;
            line.name = Trim(content.substr(1, close - 1));
        } else if (const std::size_t equals = content.find('='); equals != std::string_view::npos) {
            line.kind = LineKind::Key;
            line.name = Trim(content.substr(0, equals));
            line.value = Trim(content.substr(equals + 1));
        }
        lines.push_back(line);
        pos = line.next;
    }
    return lines;
}

// The lines of the first section of a name; only that one counts, later
// sections of the same name are ignored. Lines before any header belong to
// the section with the empty name.
struct SectionRange {
    std::size_t header = 0; // index of the header line (or first line)
    std::size_t first = 0;  // index of the first line after the header
    std::size_t last = 0;   // one past the section's last line
    bool found = false;
};

SectionRange FindSection(const std::vector<Line>& lines, std::string_view section)
{
    SectionRange range;
    std::size_t i = 0;
    if (section.empty()) {
        range.found = true;
    } else {
        for (; i < lines.size(); ++i) {
            if (lines[i].kind == LineKind::Section && EqualNoCase(lines[i].name, section)) {
                range.found = true;
                range.header = i;
                ++i;
                break;
            }
        }
    }
    if (!range.found)
        return range;
    range.first = i;
    while (i < lines.size() && lines[i].kind != LineKind::Section)
        ++i;
    range.last = i;
    return range;
}

} // namespace

std::optional<std::string> ProfileText::FindValue(std::string_view section, std::string_view key) const
{
    const std::vector<Line> lines = SplitLines(m_text);
    const SectionRange range = FindSection(lines, Trim(section));
    if (!range.found)
        return std::nullopt;
    const std::string_view wanted = Trim(key);
    for (std::size_t i = range.first; i < range.last; ++i) {
        if (lines[i].kind == LineKind::Key && EqualNoCase(lines[i].name, wanted))
            return std::string(lines[i].value);
    }
    return std::nullopt;
}

void ProfileText::SetValue(std::string_view section, std::string_view key, std::string_view value)
{
    const std::vector<Line> lines = SplitLines(m_text);
    const std::string_view wantedSection = Trim(section);
    const std::string_view wantedKey = Trim(key);
    const SectionRange range = FindSection(lines, wantedSection);

    if (range.found) {
        for (std::size_t i = range.first; i < range.last; ++i) {
            if (lines[i].kind == LineKind::Key && EqualNoCase(lines[i].name, wantedKey)) {
                // Keep the name as the file spells it; only this line changes.
                std::string replacement(lines[i].name);
                replacement += '=';
                replacement += value;
                replacement += "\r\n";
                m_text.replace(lines[i].begin, lines[i].next - lines[i].begin, replacement);
                return;
            }
        }
        // A new key goes after the section's last non-blank line, so blank
        // lines that separate it from the next section stay where they are.
        const Line* anchor = wantedSection.empty() ? nullptr : &lines[range.header];
        for (std::size_t i = range.first; i < range.last; ++i) {
            if (lines[i].kind != LineKind::Blank)
                anchor = &lines[i];
        }
        const std::size_t insertAt = anchor ? anchor->next : ByteOrderMarkLength(m_text);
        std::string addition;
        if (anchor && anchor->next == anchor->end)
            addition = "\r\n"; // that line had no line end
        addition += wantedKey;
        addition += '=';
        addition += value;
        addition += "\r\n";
        m_text.insert(insertAt, addition);
        return;
    }

    std::string addition;
    if (m_text.size() > ByteOrderMarkLength(m_text) && m_text.back() != '\n' && m_text.back() != '\r')
        addition = "\r\n";
    addition += '[';
    addition += wantedSection;
    addition += "]\r\n";
    addition += wantedKey;
    addition += '=';
    addition += value;
    addition += "\r\n";
    m_text += addition;
}

/*
 * Implements the file helpers the settings tests share: a scratch directory for each test, raw
 * byte writes and reads, an existence check, and ProfileContent, which reduces profile text to
 * trimmed non-blank lines for Compare::Content rows.
 */
#include "SettingsTestSupport.h"

#include <atomic>
#include <chrono>
#include <fstream>
#include <iterator>
#include <sstream>

namespace settings_test {

namespace {

// Strips the blanks that isspace knows in the C locale from both ends; an empty or all-blank line
// gives an empty string.
std::string Trim(const std::string& text)
{
    const char* blanks = " \t\r\n\v\f";
    const std::size_t first = text.find_first_not_of(blanks);
    if (first == std::string::npos)
        return {};
    const std::size_t last = text.find_last_not_of(blanks);
    return text.substr(first, last - first + 1);
}

} // namespace

ScratchDirectory::ScratchDirectory()
{
    // Together with the clock reading, the counter keeps names distinct when two directories are
    // made in one clock tick; being atomic, it gives each parallel construction its own number.
    static std::atomic<unsigned> counter{0};
    const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
    std::ostringstream name;
    name << "talvora-settings-" << stamp << "-" << counter++;
    m_path = std::filesystem::temp_directory_path() / name.str();
    std::filesystem::create_directories(m_path);
}

ScratchDirectory::~ScratchDirectory()
{
    std::error_code ignored;
    // The error_code overload keeps the destructor from throwing if removal fails.
    std::filesystem::remove_all(m_path, ignored);
}

std::string ScratchDirectory::File(const std::string& name) const
{
    return (m_path / name).string();
}

void WriteBytes(const std::string& path, const std::string& bytes)
{
    // Binary mode and truncation make the file exactly these bytes, with no line-end translation.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::optional<std::string> ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    // nullopt for a file that cannot be opened lets callers tell no file from an empty one.
    if (!in)
        return std::nullopt;
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool FileExists(const std::string& path)
{
    std::error_code ignored;
    return std::filesystem::exists(path, ignored);
}

std::vector<std::string> ProfileContent(const std::string& text)
{
    std::vector<std::string> lines;
    std::string linesText = text;
    // Turning each CR into LF makes CR LF a line plus an empty one, and the blank-line skip below
    // drops the empty one.
    for (char& c : linesText) {
        if (c == '\r')
            c = '\n'; // a lone CR ends a line too
    }
    std::istringstream in(linesText);
    std::string line;
    while (std::getline(in, line)) {
        line = Trim(line);
        if (line.empty())
            continue;
        const std::size_t equals = line.find('=');
        if (line.front() != '[' && equals != std::string::npos)
            line = Trim(line.substr(0, equals)) + "=" + Trim(line.substr(equals + 1));
        lines.push_back(line);
    }
    return lines;
}

} // namespace settings_test

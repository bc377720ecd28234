#pragma once

// Scratch directories and whole-file helpers for the settings tests; the
// same code runs natively and under Wine.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace settings_test {

// A fresh directory under the system's temporary directory, removed with
// everything in it when the object goes.
class ScratchDirectory {
public:
    ScratchDirectory();
    ScratchDirectory(const ScratchDirectory&) = delete;
    ScratchDirectory& operator=(const ScratchDirectory&) = delete;
    ~ScratchDirectory();

    const std::filesystem::path& Path() const { return m_path; }
    // Full path of `name` inside the directory, as the profile calls want it.
    std::string File(const std::string& name) const;

private:
    std::filesystem::path m_path;
};

void WriteBytes(const std::string& path, const std::string& bytes);
// nullopt when the file cannot be opened.
std::optional<std::string> ReadBytes(const std::string& path);
bool FileExists(const std::string& path);

// The meaning of a profile text: its non-blank lines, with the blanks around
// names and values dropped, one entry per line.
std::vector<std::string> ProfileContent(const std::string& text);

} // namespace settings_test

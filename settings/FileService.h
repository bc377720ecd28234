#pragma once

// The few file operations the settings routines need besides the profile
// service: one implementation per platform, chosen by the build.

#include <string>
#include <string_view>

class FileService {
public:
    // Full path of the running executable; empty when it cannot be had in
    // full (a path that does not fit the 260-byte module-name buffer).
    static std::string ExecutablePath();

    // Whether something exists at `path`.
    static bool Exists(const std::string& path);

    // Creates `path`, which must not exist yet, writes `bytes` in one write
    // and closes it. An existing file is never truncated or replaced.
    // True when the file was created and every byte written.
    static bool CreateNewAndWrite(const std::string& path, std::string_view bytes);
};

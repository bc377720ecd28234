// The profile service where the platform has none: the same results as the
// Windows one for what the program relies on, and every other line of the
// file kept byte for byte when a key is written.

#include "CIniFile.h"
#include "ProfileText.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : m_fd(fd) {}
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    FileDescriptor(FileDescriptor&& other) noexcept : m_fd(other.m_fd) { other.m_fd = -1; }
    FileDescriptor& operator=(FileDescriptor&&) = delete;
    ~FileDescriptor()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    int Get() const { return m_fd; }
    bool IsOpen() const { return m_fd >= 0; }
    // Closes now and reports whether the close succeeded (written data reached the file).
    bool Close()
    {
        const int fd = m_fd;
        m_fd = -1;
        return fd >= 0 && ::close(fd) == 0;
    }

private:
    int m_fd;
};

enum class ReadResult { Read, Missing, Failed };

ReadResult ReadWholeFile(const char* path, std::string& text)
{
    FileDescriptor file(::open(path, O_RDONLY | O_CLOEXEC));
    if (!file.IsOpen())
        return errno == ENOENT ? ReadResult::Missing : ReadResult::Failed;
    char chunk[4096];
    for (;;) {
        const ssize_t got = ::read(file.Get(), chunk, sizeof chunk);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return ReadResult::Failed;
        }
        if (got == 0)
            return ReadResult::Read;
        text.append(chunk, static_cast<std::size_t>(got));
    }
}

bool WriteAll(int fd, const std::string& text)
{
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t put = ::write(fd, text.data() + done, text.size() - done);
        if (put < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        done += static_cast<std::size_t>(put);
    }
    return true;
}

// Writes a new copy beside the file and renames it over the old one, so a
// crash or a full disk never leaves half a settings file. Where the
// directory allows no new file but the file itself is writable, the file is
// rewritten in place, as the Windows service would.
bool ReplaceFile(const std::string& path, const std::string& text, std::optional<mode_t> mode)
{
    static unsigned counter = 0;
    const std::string tempPath = path + ".tmp" + std::to_string(::getpid()) + "." + std::to_string(++counter);
    FileDescriptor temp(::open(tempPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
    if (temp.IsOpen()) {
        const bool written =
            (!mode || ::fchmod(temp.Get(), *mode) == 0) && WriteAll(temp.Get(), text) && ::fsync(temp.Get()) == 0;
        if (temp.Close() && written && ::rename(tempPath.c_str(), path.c_str()) == 0)
            return true;
        ::unlink(tempPath.c_str());
        return false;
    }
    FileDescriptor file(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
    return file.IsOpen() && WriteAll(file.Get(), text) && file.Close();
}

CString CutToBuffer(std::string text)
{
    // The caller's buffer ends the text at its first zero byte and holds
    // 2047 characters plus the terminator.
    const std::size_t zero = text.find('\0');
    if (zero != std::string::npos)
        text.resize(zero);
    if (text.size() > static_cast<std::size_t>(CIniFile::kReadBufferSize - 1))
        text.resize(static_cast<std::size_t>(CIniFile::kReadBufferSize - 1));
    return CString(std::move(text));
}

} // namespace

CString CIniFile::ReadString(const CString& section, const CString& key, const CString& defaultValue) const
{
    std::string text;
    if (ReadWholeFile(m_strPath, text) == ReadResult::Read) {
        if (std::optional<std::string> value = ProfileText(std::move(text)).FindValue(section.str(), key.str())) {
            // One pair of matching quotes around a value is not part of it.
            if (value->size() >= 2 && (value->front() == '"' || value->front() == '\'') &&
                value->back() == value->front())
                *value = value->substr(1, value->size() - 2);
            return CutToBuffer(std::move(*value));
        }
    }
    // Trailing blanks of the default are dropped.
    std::string fallback = defaultValue.str();
    while (!fallback.empty() && fallback.back() == ' ')
        fallback.pop_back();
    return CutToBuffer(std::move(fallback));
}

BOOL CIniFile::WriteString(const CString& section, const CString& key, const CString& value) const
{
    std::string path = m_strPath.str();
    if (path.empty())
        return FALSE;
    // A settings file that is a symbolic link is written where the link
    // points, as an in-place write would; renaming over the link would
    // replace it.
    struct stat linkInfo {};
    if (::lstat(path.c_str(), &linkInfo) == 0 && S_ISLNK(linkInfo.st_mode)) {
        char* target = ::realpath(path.c_str(), nullptr);
        if (target == nullptr)
            return FALSE;
        path = target;
        std::free(target);
    }
    std::string text;
    const ReadResult read = ReadWholeFile(path.c_str(), text);
    if (read == ReadResult::Failed)
        return FALSE; // never replace a file we could not read
    std::optional<mode_t> mode;
    struct stat info {};
    if (read == ReadResult::Read && ::stat(path.c_str(), &info) == 0) {
        if (!S_ISREG(info.st_mode))
            return FALSE;
        mode = info.st_mode & 07777;
    }
    ProfileText profile(std::move(text));
    profile.SetValue(section.str(), key.str(), value.str());
    return ReplaceFile(path, profile.Text(), mode) ? TRUE : FALSE;
}

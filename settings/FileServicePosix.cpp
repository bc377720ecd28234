/*
 * POSIX versions of the settings file operations: /proc/self/exe for the executable path, stat for
 * existence, and an exclusive create for the default file.
 */
#include "FileService.h"

#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

std::string FileService::ExecutablePath()
{
    char buffer[PATH_MAX + 1];
    // readlink adds no terminator, and a result that fills the whole buffer may be cut, so it is
    // treated as no path.
    const ssize_t length = ::readlink("/proc/self/exe", buffer, sizeof buffer);
    if (length <= 0 || static_cast<std::size_t>(length) >= sizeof buffer)
        return {};
    return std::string(buffer, static_cast<std::size_t>(length));
}

bool FileService::Exists(const std::string& path)
{
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0;
}

bool FileService::CreateNewAndWrite(const std::string& path, std::string_view bytes)
{
    // O_EXCL makes the open fail when anything already exists at the path, so no file is ever
    // truncated.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0)
        return false;
    ssize_t written;
    // There is a single write, retried only on EINTR; a short write counts as failure.
    do {
        written = ::write(fd, bytes.data(), bytes.size());
    } while (written < 0 && errno == EINTR);
    const bool closed = ::close(fd) == 0;
    return closed && written == static_cast<ssize_t>(bytes.size());
}

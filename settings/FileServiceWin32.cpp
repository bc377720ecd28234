/*
 * Windows versions of the same file operations, with a move-only handle wrapper that closes the
 * handle when it goes out of scope, so every return path releases the file.
 */
#include "FileService.h"

#include <windows.h>

namespace {

class FileHandle {
public:
    explicit FileHandle(HANDLE handle) : m_handle(handle) {}
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;
    // The moved-from wrapper is left invalid, so only one wrapper ever closes the handle.
    FileHandle(FileHandle&& other) noexcept : m_handle(other.m_handle) { other.m_handle = INVALID_HANDLE_VALUE; }
    FileHandle& operator=(FileHandle&&) = delete;
    ~FileHandle() { Close(); }
    HANDLE Get() const { return m_handle; }
    bool IsValid() const { return m_handle != INVALID_HANDLE_VALUE; }
    // The handle is marked invalid before closing, so the destructor does nothing after an
    // explicit Close; the result is false when nothing was open or CloseHandle failed.
    bool Close()
    {
        const HANDLE handle = m_handle;
        m_handle = INVALID_HANDLE_VALUE;
        return handle != INVALID_HANDLE_VALUE && ::CloseHandle(handle) != 0;
    }

private:
    HANDLE m_handle;
};

} // namespace

std::string FileService::ExecutablePath()
{
    char buffer[MAX_PATH] = {};
    const DWORD length = ::GetModuleFileNameA(nullptr, buffer, MAX_PATH);
    // A full buffer means the path was cut; a cut path would name another
    // directory, so it is no path at all.
    if (length == 0 || length >= MAX_PATH)
        return {};
    return std::string(buffer, length);
}

bool FileService::Exists(const std::string& path)
{
    OFSTRUCT info = {};
    // OF_EXIST opens the file and closes it again, which only reports whether it exists.
    return ::OpenFile(path.c_str(), &info, OF_EXIST) != HFILE_ERROR;
}

bool FileService::CreateNewAndWrite(const std::string& path, std::string_view bytes)
{
    // CREATE_NEW fails when the file exists, and share mode 0 keeps other openers out while it is
    // written.
    FileHandle file(::CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.IsValid())
        return false;
    DWORD written = 0;
    const BOOL wrote = ::WriteFile(file.Get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    // A failed close counts as a failed write, as does a write that put fewer bytes than asked.
    return file.Close() && wrote && written == bytes.size();
}

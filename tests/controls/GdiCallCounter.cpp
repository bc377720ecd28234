/*
 * Counts GDI objects and window DCs by rewriting this executable's import address table entries
 * for ten creating, deleting, GetDC and ReleaseDC calls so that they point to counting wrappers.
 * Each wrapper calls the saved original entry, then updates file-global counts: a creating wrapper
 * records a non-null handle, a deleting wrapper drops the handle on success, and GetDC and
 * ReleaseDC move a balance up and down. The constructor resets the counts and patches every hook;
 * the destructor writes the saved entries back. Only calls made through this executable's own
 * import table are seen. All instances share the one global state.
 */
#include "GdiCallCounter.h"

#include <cstring>
#include <unordered_set>

namespace {

// live holds hooked handles that are not yet deleted, created only grows, and windowDCs is the
// GetDC-minus-ReleaseDC balance.
struct Counts {
    std::unordered_set<HANDLE> live;
    std::size_t created = 0;
    long windowDCs = 0;
};
Counts g_counts;

struct Hook {
    const char* dll;
    const char* name;
    void* replacement;
    // Patch fills original at install; the destructor sets it back to nullptr.
    void* original;
};

template <typename T> T Original(int index);

HDC WINAPI CountCreateCompatibleDC(HDC dc);
HBITMAP WINAPI CountCreateCompatibleBitmap(HDC dc, int width, int height);
HBITMAP WINAPI CountCreateBitmap(int width, int height, UINT planes, UINT bits, const void* data);
HFONT WINAPI CountCreateFontIndirectA(const LOGFONTA* logFont);
HBRUSH WINAPI CountCreateSolidBrush(COLORREF colour);
HBITMAP WINAPI CountLoadBitmapA(HINSTANCE instance, LPCSTR name);
BOOL WINAPI CountDeleteObject(HGDIOBJ object);
BOOL WINAPI CountDeleteDC(HDC dc);
HDC WINAPI CountGetDC(HWND window);
int WINAPI CountReleaseDC(HWND window, HDC dc);

// Each wrapper calls Original with its own index, so this order must match the indices 0 to 9 the
// wrappers pass.
Hook g_hooks[] = {
    {"gdi32.dll", "CreateCompatibleDC", reinterpret_cast<void*>(&CountCreateCompatibleDC), nullptr},
    {"gdi32.dll", "CreateCompatibleBitmap", reinterpret_cast<void*>(&CountCreateCompatibleBitmap), nullptr},
    {"gdi32.dll", "CreateBitmap", reinterpret_cast<void*>(&CountCreateBitmap), nullptr},
    {"gdi32.dll", "CreateFontIndirectA", reinterpret_cast<void*>(&CountCreateFontIndirectA), nullptr},
    {"gdi32.dll", "CreateSolidBrush", reinterpret_cast<void*>(&CountCreateSolidBrush), nullptr},
    {"user32.dll", "LoadBitmapA", reinterpret_cast<void*>(&CountLoadBitmapA), nullptr},
    {"gdi32.dll", "DeleteObject", reinterpret_cast<void*>(&CountDeleteObject), nullptr},
    {"gdi32.dll", "DeleteDC", reinterpret_cast<void*>(&CountDeleteDC), nullptr},
    {"user32.dll", "GetDC", reinterpret_cast<void*>(&CountGetDC), nullptr},
    {"user32.dll", "ReleaseDC", reinterpret_cast<void*>(&CountReleaseDC), nullptr},
};

template <typename T> T Original(int index)
{
    return reinterpret_cast<T>(g_hooks[index].original);
}

template <typename H> H Created(H handle)
{
    // A failed creation (a null handle) is not counted; a handle value seen again raises created
    // but not the live size.
    if (handle) {
        g_counts.live.insert(handle);
        ++g_counts.created;
    }
    return handle;
}

HDC WINAPI CountCreateCompatibleDC(HDC dc)
{
    return Created(Original<decltype(&CountCreateCompatibleDC)>(0)(dc));
}
HBITMAP WINAPI CountCreateCompatibleBitmap(HDC dc, int width, int height)
{
    return Created(Original<decltype(&CountCreateCompatibleBitmap)>(1)(dc, width, height));
}
HBITMAP WINAPI CountCreateBitmap(int width, int height, UINT planes, UINT bits, const void* data)
{
    return Created(Original<decltype(&CountCreateBitmap)>(2)(width, height, planes, bits, data));
}
HFONT WINAPI CountCreateFontIndirectA(const LOGFONTA* logFont)
{
    return Created(Original<decltype(&CountCreateFontIndirectA)>(3)(logFont));
}
HBRUSH WINAPI CountCreateSolidBrush(COLORREF colour)
{
    return Created(Original<decltype(&CountCreateSolidBrush)>(4)(colour));
}
HBITMAP WINAPI CountLoadBitmapA(HINSTANCE instance, LPCSTR name)
{
    return Created(Original<decltype(&CountLoadBitmapA)>(5)(instance, name));
}
BOOL WINAPI CountDeleteObject(HGDIOBJ object)
{
    const BOOL deleted = Original<decltype(&CountDeleteObject)>(6)(object);
    if (deleted) {
        // Erasing a handle the set does not hold does nothing, so deleting objects made before
        // install cannot push the count below zero.
        g_counts.live.erase(object);
    }
    return deleted;
}
BOOL WINAPI CountDeleteDC(HDC dc)
{
    const BOOL deleted = Original<decltype(&CountDeleteDC)>(7)(dc);
    if (deleted) {
        g_counts.live.erase(dc);
    }
    return deleted;
}
HDC WINAPI CountGetDC(HWND window)
{
    HDC dc = Original<decltype(&CountGetDC)>(8)(window);
    if (dc) {
        // Window DCs are released, not deleted, so they are balanced apart from the live objects.
        ++g_counts.windowDCs;
    }
    return dc;
}
int WINAPI CountReleaseDC(HWND window, HDC dc)
{
    const int released = Original<decltype(&CountReleaseDC)>(9)(window, dc);
    // ReleaseDC returns non-zero only when it released the DC.
    if (released) {
        --g_counts.windowDCs;
    }
    return released;
}

// Swaps the import table entry of `dll`!`name` in this executable.
bool Patch(const char* dll, const char* name, void* replacement, void** previous)
{
    // The walk goes from the module base through the DOS header's e_lfanew to the NT headers, then
    // to the import directory.
    auto* base = reinterpret_cast<BYTE*>(::GetModuleHandleA(nullptr));
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
    const IMAGE_DATA_DIRECTORY& imports = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    for (auto* descriptor = reinterpret_cast<IMAGE_IMPORT_DESCRIPTOR*>(base + imports.VirtualAddress);
         descriptor->Name != 0; ++descriptor) {
        if (_stricmp(reinterpret_cast<const char*>(base + descriptor->Name), dll) != 0) {
            continue;
        }
        // FirstThunk is the table the loader bound; the names come from OriginalFirstThunk, or
        // from FirstThunk itself when that is zero.
        auto* bound = reinterpret_cast<IMAGE_THUNK_DATA*>(base + descriptor->FirstThunk);
        const auto* names = reinterpret_cast<const IMAGE_THUNK_DATA*>(
            base + (descriptor->OriginalFirstThunk ? descriptor->OriginalFirstThunk : descriptor->FirstThunk));
        for (; names->u1.AddressOfData != 0; ++names, ++bound) {
            // Imports by ordinal carry no name and cannot match.
            if (IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal)) {
                continue;
            }
            const auto* byName = reinterpret_cast<const IMAGE_IMPORT_BY_NAME*>(base + names->u1.AddressOfData);
            if (std::strcmp(reinterpret_cast<const char*>(byName->Name), name) != 0) {
                continue;
            }
            // The table may be read-only, so it is made writable for the one write and its old
            // protection is restored.
            DWORD protection = 0;
            ::VirtualProtect(&bound->u1.Function, sizeof(bound->u1.Function), PAGE_READWRITE, &protection);
            *previous = reinterpret_cast<void*>(bound->u1.Function);
            bound->u1.Function = reinterpret_cast<ULONG_PTR>(replacement);
            ::VirtualProtect(&bound->u1.Function, sizeof(bound->u1.Function), protection, &protection);
            return true;
        }
    }
    // Returns false when the DLL or function is not imported by name, for example a call this
    // executable never makes.
    return false;
}

} // namespace

GdiCallCounter::GdiCallCounter()
{
    g_counts = Counts{};
    m_installed = true;
    for (Hook& hook : g_hooks) {
        // Patch is evaluated before the &&, so one failure still lets the later hooks install;
        // m_installed stays true only if every patch worked.
        m_installed = Patch(hook.dll, hook.name, hook.replacement, &hook.original) && m_installed;
    }
}

GdiCallCounter::~GdiCallCounter()
{
    for (Hook& hook : g_hooks) {
        // Only hooks that were installed are restored; the counts are left as they stand.
        if (hook.original) {
            void* ours = nullptr;
            Patch(hook.dll, hook.name, hook.original, &ours);
            hook.original = nullptr;
        }
    }
}

std::size_t GdiCallCounter::LiveObjects() const
{
    // This includes memory DCs made by CreateCompatibleDC.
    return g_counts.live.size();
}

long GdiCallCounter::LiveWindowDCs() const
{
    return g_counts.windowDCs;
}

std::size_t GdiCallCounter::Created() const
{
    return g_counts.created;
}

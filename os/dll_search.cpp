#include "os/dll_search.h"

#include <iterator>

#include "os/handle.h"

namespace os {
namespace {

// Loaded by the themed controls (uxtheme.dll, and dwmapi.dll by uxtheme)
// after start-up, by name; neither is one of the KnownDLLs that the system
// always takes from System32.
constexpr const wchar_t* kLoadedByName[] = {L"dwmapi.dll", L"uxtheme.dll"};
constexpr int kCount = int(std::size(kLoadedByName));

// Held until the program ends: a later load by name finds them loaded.
UniqueModule g_loaded[kCount];

// A fixed buffer rather than os::SizedString and std::wstring: this is the
// only string work here, and those would add 2 KiB to the stub.
void LoadFromSystem32First() {
    wchar_t path[MAX_PATH];
    const UINT folder = GetSystemDirectoryW(path, MAX_PATH);
    if (folder == 0 || folder + 16 > MAX_PATH) return;  // no room for "\uxtheme.dll"
    path[folder] = L'\\';
    for (int i = 0; i < kCount; ++i) {
        lstrcpyW(path + folder + 1, kLoadedByName[i]);
        // With a full path, the DLLs it imports are looked for in its own
        // folder first, not in the program's.
        g_loaded[i].reset(LoadLibraryExW(path, nullptr, LOAD_WITH_ALTERED_SEARCH_PATH));
    }
}

}  // namespace

bool RestrictDllSearch(HMODULE kernel32) {
    using SetDefaultDllDirectoriesFn = BOOL(WINAPI*)(DWORD);
    const auto setDefault = reinterpret_cast<SetDefaultDllDirectoriesFn>(
        reinterpret_cast<void*>(GetProcAddress(kernel32, "SetDefaultDllDirectories")));
    if (setDefault && setDefault(LOAD_LIBRARY_SEARCH_SYSTEM32)) return true;
    SetDllDirectoryW(L"");
    LoadFromSystem32First();
    return false;
}

}  // namespace os

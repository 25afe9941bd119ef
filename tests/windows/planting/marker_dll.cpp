// A planted DLL: built under the name of a system DLL that is not a KnownDLL
// (uxtheme.dll, version.dll, ...). When loaded it leaves "<its path>.loaded"
// beside itself, so a test can see which planted DLLs a program picked up.
#include <windows.h>

#include "os/handle.h"

BOOL WINAPI DllMain(HINSTANCE self, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH) {
        wchar_t path[MAX_PATH + 16];
        const DWORD n = GetModuleFileNameW(self, path, MAX_PATH);
        if (n > 0 && n < MAX_PATH) {
            lstrcpyW(path + n, L".loaded");
            os::UniqueFile marker(
                CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
        }
    }
    return TRUE;
}

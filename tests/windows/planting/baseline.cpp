// The least a Win32 program can do: set the DLL search order, open a window,
// run until it is closed. Whatever planted DLL Wine loads into this one, it
// loads into any program; SETUP.EXE must load nothing beyond it.
//
//   baseline              as described
//   baseline --careless   skips SetDefaultDllDirectories and loads the DLLs
//                         below by name: shows that a planted DLL does get loaded
//   baseline --fallback   restricts the search as SETUP.EXE does on a system
//                         without SetDefaultDllDirectories (looked up in a
//                         module that lacks it), then loads the DLLs below by
//                         name; exit code 3 if the restriction found it after all
#include <windows.h>

#include "os/dll_search.h"

namespace {

// What the themed controls load by name after start-up.
void LoadThemeDlls() {
    LoadLibraryW(L"uxtheme.dll");
    LoadLibraryW(L"dwmapi.dll");
}

LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_DESTROY) {
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR commandLine, int) {
    int exitCode = 0;
    if (lstrcmpW(commandLine, L"--careless") == 0) {
        LoadThemeDlls();
    } else if (lstrcmpW(commandLine, L"--fallback") == 0) {
        if (os::RestrictDllSearch(instance)) exitCode = 3;
        LoadThemeDlls();
    } else {
        SetDefaultDllDirectories(LOAD_LIBRARY_SEARCH_SYSTEM32);
    }
    WNDCLASSW wc{};
    wc.lpfnWndProc = WindowProc;
    wc.hInstance = instance;
    wc.lpszClassName = L"PlantingBaseline";
    RegisterClassW(&wc);
    CreateWindowW(wc.lpszClassName, L"baseline", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 300, 200, nullptr, nullptr,
                  instance, nullptr);
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) DispatchMessageW(&msg);
    return exitCode;
}

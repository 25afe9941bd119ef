// The least a Win32 program can do: set the DLL search order, open a window,
// run until it is closed. Whatever planted DLL Wine loads into this one, it
// loads into any program; SETUP.EXE must load nothing beyond it.
//
//   baseline              as described
//   baseline --careless   skips SetDefaultDllDirectories and loads dwmapi.dll
//                         by name: shows that a planted DLL does get loaded
#include <windows.h>

namespace {

LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_DESTROY) {
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR commandLine, int) {
    if (lstrcmpW(commandLine, L"--careless") == 0) {
        LoadLibraryW(L"dwmapi.dll");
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
    return 0;
}

// A stand-in for the game: a window that says which build it is. The build
// makes two of them, an "old" one that scripts/run.sh puts into the demo game
// folder and a "new" one that SETUP.EXE carries by default, so that an update
// can be seen to have happened.
#include <windows.h>

#ifndef DEMO_GAME_VERSION
#error "DEMO_GAME_VERSION must name the build, e.g. L\"1.01\""
#endif

namespace {

LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_PAINT: {
            PAINTSTRUCT ps;
            HDC dc = BeginPaint(window, &ps);
            RECT r;
            GetClientRect(window, &r);
            SetBkMode(dc, TRANSPARENT);
            DrawTextW(dc, L"蒼環トルヴェリン (デモ) バージョン " DEMO_GAME_VERSION, -1, &r,
                      DT_CENTER | DT_VCENTER | DT_SINGLELINE);
            EndPaint(window, &ps);
            return 0;
        }
        case WM_DESTROY: PostQuitMessage(0); return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int show) {
    SetDefaultDllDirectories(LOAD_LIBRARY_SEARCH_SYSTEM32);
    WNDCLASSW wc{};
    wc.lpfnWndProc = WindowProc;
    wc.hInstance = instance;
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    wc.lpszClassName = L"TorvelinDemo";
    RegisterClassW(&wc);
    HWND window = CreateWindowW(wc.lpszClassName, L"蒼環トルヴェリン " DEMO_GAME_VERSION, WS_OVERLAPPEDWINDOW,
                                CW_USEDEFAULT, CW_USEDEFAULT, 480, 200, nullptr, nullptr, instance, nullptr);
    ShowWindow(window, show);
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    return 0;
}

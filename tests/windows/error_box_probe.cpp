// A small program for error_box_test: it raises an exception where the program
// would (inside a window's event handler, or during start-up with no window)
// and lets ui::RunGuarded show it. The test reads the box from outside.
//
//   error_box_probe handler|startup corrupt|oom|message [TEXT [CODE]]
//
// "message" raises base::Exception with TEXT and, when given, the system
// error code CODE.
// "handler" raises inside a window's event handler while two windows are up;
// "startup" before any window exists.
// Exit code: 0 when the box was shown and every window is enabled again after
// it closed; 10 + n for the n-th thing that went wrong.
#include <windows.h>

#include <cstdint>
#include <cwchar>
#include <new>
#include <string>

#include "base/exception.h"
#include "os/unicode.h"
#include "payload/decoder.h"
#include "ui/error_box.h"

namespace {

std::wstring g_kind, g_text;
std::uint32_t g_code = 0;
int g_exit = 0;

[[noreturn]] void Raise() {
    if (g_kind == L"corrupt") throw payload::ECorruptData();
    if (g_kind == L"oom") throw std::bad_alloc();
    throw base::Exception(os::Narrow(g_text), g_code);
}

HWND MakeWindow(const wchar_t* title, int x) {
    return CreateWindowExW(0, L"ProbeWindow", title, WS_OVERLAPPEDWINDOW | WS_VISIBLE, x, 100, 300, 200, nullptr,
                           nullptr, GetModuleHandleW(nullptr), nullptr);
}

LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_APP) {  // the "event handler"
        const bool ok = ui::RunGuarded([] { Raise(); });
        if (ok) g_exit = 11;
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
    int argc = 0;
    wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    if (argc < 3) return 2;
    const std::wstring where = argv[1];
    g_kind = argv[2];
    if (argc > 3) g_text = argv[3];
    if (argc > 4) g_code = std::uint32_t(std::wcstoul(argv[4], nullptr, 10));

    if (where == L"startup") {  // no window exists yet
        return ui::RunGuarded([] { Raise(); }) ? 11 : 0;
    }

    WNDCLASSW wc{};
    wc.lpfnWndProc = WindowProc;
    wc.hInstance = instance;
    wc.lpszClassName = L"ProbeWindow";
    RegisterClassW(&wc);
    HWND other = MakeWindow(L"Probe other", 420);
    HWND main = MakeWindow(L"Probe main", 100);
    SetForegroundWindow(main);
    SetActiveWindow(main);
    PostMessageW(main, WM_APP, 0, 0);

    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    if (!IsWindowEnabled(main)) g_exit = 12;
    if (!IsWindowEnabled(other)) g_exit = 13;
    return g_exit;
}

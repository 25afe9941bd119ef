/*
 * Runs a bare Win32 window with one start button that writes the carried game executable into the
 * recorded game folder. RunUpdateWindow reads the folder into TargetDir, registers the class,
 * builds the window and button, then pumps messages. A click reaches WindowProc, which runs
 * Button1Click under win::RunGuarded; Button1Click extracts, tells the user and destroys the
 * window. WM_DESTROY then posts the quit message that ends the loop.
 */
#include "shell/standin_window.h"

#include <windows.h>

#include <string>

#include "install/record.h"
#include "payload/extract_win.h"
#include "win/error_box.h"
#include "win/handle.h"

namespace shell {
namespace {

constexpr wchar_t kClassName[] = L"TorvelinUpdateWindow";
constexpr int kStartButton = 100;

// Set once by RunUpdateWindow before the window exists. Read by Button1Click, which appends the
// executable name to it, so it must end in a separator.
std::wstring TargetDir;

void Button1Click(HWND window) {
    // Disabled first so that no second click can start another extraction while this one runs.
    EnableWindow(GetDlgItem(window, kStartButton), FALSE);
    payload::ExtractResource(L"EXE", TargetDir + L"TORVELIN.EXE");
    MessageBoxW(window, L"アップデート完了しました", L"情報", MB_OK | MB_ICONINFORMATION);
    // Destroying the window leads to WM_DESTROY, whose quit message makes RunUpdateWindow's loop
    // return.
    DestroyWindow(window);
}

LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_COMMAND:
            if (LOWORD(wParam) == kStartButton && HIWORD(wParam) == BN_CLICKED) {
                // An error thrown by the click is handled by RunGuarded here, so it never unwinds
                // through the window procedure.
                win::RunGuarded([window] { Button1Click(window); });
                return 0;
            }
            break;
        case WM_DESTROY:
            PostQuitMessage(0);
            return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace

void RunUpdateWindow() {
    TargetDir = install::ReadGameDir();
    if (TargetDir.empty()) return;  // the install-folder dialog would come up here

    const HINSTANCE instance = GetModuleHandleW(nullptr);
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = WindowProc;
    wc.hInstance = instance;
    wc.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512) /* IDC_ARROW */);
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    wc.lpszClassName = kClassName;
    RegisterClassExW(&wc);

    const int width = 538, height = 291;
    // Centred on the primary screen. For a 1920 x 1080 screen the window is placed at (1920 - 538)
    // / 2 = 691 and (1080 - 291) / 2 = 394.
    HWND window = CreateWindowExW(0, kClassName, L"トルヴェリン・アップデーター", WS_OVERLAPPEDWINDOW,
                                  (GetSystemMetrics(SM_CXSCREEN) - width) / 2,
                                  (GetSystemMetrics(SM_CYSCREEN) - height) / 2, width, height, nullptr, nullptr,
                                  instance, nullptr);
    if (!window) throw base::Exception("ウィンドウを作成できません");
    // A negative height asks for a character height of 12 pixels. The font object lives until this
    // function returns, after the loop, so the button never holds a deleted font.
    win::UniqueFont font(CreateFontW(-12, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, SHIFTJIS_CHARSET, 0, 0, 0, 0,
                                     L"ＭＳ Ｐゴシック"));
    HWND button = CreateWindowExW(0, L"BUTTON", L"アップデート開始", WS_CHILD | WS_VISIBLE | WS_TABSTOP, 8, 216, 113,
                                  33, window, reinterpret_cast<HMENU>(kStartButton), instance, nullptr);
    SendMessageW(button, WM_SETFONT, reinterpret_cast<WPARAM>(font.get()), FALSE);
    ShowWindow(window, SW_SHOW);
    SetFocus(button);

    MSG msg;
    // GetMessageW returns 0 on WM_QUIT and -1 on failure, and the loop stops on either.
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
        // IsDialogMessageW handles keyboard navigation such as Tab between WS_TABSTOP controls; a
        // message it handles is not dispatched again.
        if (IsDialogMessageW(window, &msg)) continue;
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
}

}  // namespace shell

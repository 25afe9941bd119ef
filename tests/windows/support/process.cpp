#include "tests/windows/support/process.h"

#include <cstdio>
#include <stdexcept>

#include "os/unicode.h"
#include "win/gdi.h"

namespace testsupport {
namespace {

std::vector<wchar_t> EnvironmentWith(const std::vector<std::wstring>& extra) {
    std::vector<wchar_t> block;
    if (wchar_t* env = GetEnvironmentStringsW()) {
        for (const wchar_t* p = env; *p; p += wcslen(p) + 1) block.insert(block.end(), p, p + wcslen(p) + 1);
        FreeEnvironmentStringsW(env);
    }
    for (const auto& e : extra) block.insert(block.end(), e.c_str(), e.c_str() + e.size() + 1);
    block.push_back(L'\0');
    return block;
}

struct Search {
    DWORD pid;
    const std::wstring* className;
    const std::wstring* title;
    HWND found = nullptr;
};

BOOL CALLBACK Match(HWND window, LPARAM param) {
    auto* s = reinterpret_cast<Search*>(param);
    DWORD pid = 0;
    GetWindowThreadProcessId(window, &pid);
    if (pid != s->pid || !IsWindowVisible(window)) return TRUE;
    if (!s->className->empty() && ClassName(window) != *s->className) return TRUE;
    if (!s->title->empty() && WindowText(window) != *s->title) return TRUE;
    s->found = window;
    return FALSE;
}

}  // namespace

StartedProcess StartProcess(const std::wstring& exe, std::wstring commandLine, const std::wstring& folder,
                            std::vector<wchar_t>* environment) {
    constexpr int kAttempts = 4;
    for (int attempt = 1;; ++attempt) {
        STARTUPINFOW si{};
        si.cb = sizeof si;
        PROCESS_INFORMATION pi{};
        if (CreateProcessW(exe.c_str(), commandLine.data(), nullptr, nullptr, FALSE,
                           environment ? CREATE_UNICODE_ENVIRONMENT : 0, environment ? environment->data() : nullptr,
                           folder.empty() ? nullptr : folder.c_str(), &si, &pi)) {
            const os::UniqueKernelHandle thread(pi.hThread);
            return {os::UniqueKernelHandle(pi.hProcess), pi.dwProcessId};
        }
        const DWORD error = GetLastError();
        if (error != ERROR_INTERNAL_ERROR || attempt == kAttempts)
            throw std::runtime_error("cannot start " + os::Narrow(exe) + " (error " + std::to_string(error) + ")");
        std::fprintf(stderr, "note: %s died while starting (error %lu); starting it again\n", os::Narrow(exe).c_str(),
                     static_cast<unsigned long>(error));
        Sleep(200);
    }
}

ChildProcess::ChildProcess(const std::wstring& exe, const std::wstring& args,
                           const std::vector<std::wstring>& extraEnvironment) {
    std::wstring commandLine = L"\"" + exe + L"\"";
    if (!args.empty()) commandLine += L" " + args;
    std::vector<wchar_t> environment = EnvironmentWith(extraEnvironment);
    StartedProcess started = StartProcess(exe, std::move(commandLine), L"", &environment);
    process_ = std::move(started.process);
    id_ = started.id;
}

ChildProcess::~ChildProcess() {
    if (!WaitForExit(0)) Kill();
}

bool ChildProcess::WaitForExit(DWORD ms) { return WaitForSingleObject(process_.get(), ms) == WAIT_OBJECT_0; }

DWORD ChildProcess::ExitCode() const {
    DWORD code = 0;
    GetExitCodeProcess(process_.get(), &code);
    return code;
}

void ChildProcess::Kill() {
    TerminateProcess(process_.get(), 99);
    WaitForSingleObject(process_.get(), INFINITE);
}

HWND FindProcessWindow(DWORD pid, const std::wstring& className, const std::wstring& title) {
    Search s{pid, &className, &title};
    EnumWindows(&Match, reinterpret_cast<LPARAM>(&s));
    return s.found;
}

HWND WaitForWindow(DWORD pid, const std::wstring& className, const std::wstring& title, DWORD ms) {
    const ULONGLONG until = GetTickCount64() + ms;
    for (;;) {
        if (HWND w = FindProcessWindow(pid, className, title)) return w;
        if (GetTickCount64() >= until) return nullptr;
        Sleep(50);
    }
}

std::wstring WindowText(HWND window) {
    DWORD_PTR length = 0;
    if (!SendMessageTimeoutW(window, WM_GETTEXTLENGTH, 0, 0, SMTO_ABORTIFHUNG, 10000, &length)) return {};
    std::wstring text(length + 1, L'\0');
    DWORD_PTR copied = 0;
    SendMessageTimeoutW(window, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()), SMTO_ABORTIFHUNG, 10000,
                        &copied);
    text.resize(copied);
    return text;
}

std::wstring ClassName(HWND window) {
    wchar_t name[256];
    const int n = GetClassNameW(window, name, 256);
    return std::wstring(name, n > 0 ? n : 0);
}

MessageBoxView ReadMessageBox(HWND box) {
    MessageBoxView view;
    view.caption = WindowText(box);
    view.owner = GetWindow(box, GW_OWNER);
    for (HWND child = GetWindow(box, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        const std::wstring cls = ClassName(child);
        if (_wcsicmp(cls.c_str(), L"Button") == 0 && IsWindowVisible(child)) view.buttons.push_back(WindowText(child));
        if (GetDlgCtrlID(child) == 0xFFFF) view.text = WindowText(child);  // a message box's text
    }
    return view;
}

IconHue WaitForIconHue(HWND box, DWORD ms) {
    // Read from the screen: a window DC of another process's window has no
    // pixels of that window under Wine.
    const ULONGLONG until = GetTickCount64() + ms;
    for (;;) {
        for (HWND child = GetWindow(box, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
            if ((GetWindowLongW(child, GWL_STYLE) & SS_TYPEMASK) != SS_ICON) continue;
            RECT r;
            GetWindowRect(child, &r);
            win::WindowDc screen(nullptr);
            int red = 0, blue = 0;
            for (int y = r.top; y < r.bottom; ++y) {
                for (int x = r.left; x < r.right; ++x) {
                    const COLORREF c = GetPixel(screen.get(), x, y);
                    const int R = GetRValue(c), G = GetGValue(c), B = GetBValue(c);
                    if (R > 150 && G < 110 && B < 110)
                        ++red;
                    else if (B > 150 && R < 110)
                        ++blue;
                }
            }
            if (red > 30 && red > 3 * blue) return IconHue::Red;
            if (blue > 30 && blue > 3 * red) return IconHue::Blue;
        }
        if (GetTickCount64() >= until) return IconHue::None;
        Sleep(100);
    }
}

void ClickButton(HWND dialog, int id) { ClickButton(GetDlgItem(dialog, id)); }

void ClickButton(HWND button) {
    PostMessageW(GetParent(button), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(button), BN_CLICKED),
                 reinterpret_cast<LPARAM>(button));
}

}  // namespace testsupport

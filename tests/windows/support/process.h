// Child processes and their windows, for tests that drive a real program under
// Wine: start it, find its windows, read their texts, press their buttons.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "os/handle.h"

namespace testsupport {

// A child as CreateProcessW hands it over.
struct StartedProcess {
    os::UniqueKernelHandle process;
    DWORD id = 0;
};

// CreateProcessW with the thread handle closed at once. `environment` is a
// UTF-16 block (null: this process's), `folder` the child's current folder
// (empty: this process's). Throws std::runtime_error naming `exe`.
//
// Wine now and then loses a child before its first instruction: the Unix
// process dies during start-up and CreateProcessW fails with
// ERROR_INTERNAL_ERROR in a few milliseconds, though nothing of the program
// has run. That failure is retried a few times; every other one is not.
StartedProcess StartProcess(const std::wstring& exe, std::wstring commandLine, const std::wstring& folder = L"",
                            std::vector<wchar_t>* environment = nullptr);

class ChildProcess {
public:
    // Starts `exe` with `args`; `extraEnvironment` ("NAME=value") is added to
    // this process's environment for the child only.
    explicit ChildProcess(const std::wstring& exe, const std::wstring& args = L"",
                          const std::vector<std::wstring>& extraEnvironment = {});
    ~ChildProcess();  // kills a child that is still running
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    DWORD Id() const { return id_; }
    HANDLE Handle() const { return process_.get(); }
    // True when the child has ended within `ms`.
    bool WaitForExit(DWORD ms);
    DWORD ExitCode() const;
    void Kill();

private:
    os::UniqueKernelHandle process_;
    DWORD id_ = 0;
};

// How long a test waits for something that must happen (a window to appear, a
// program to end) before it gives up and fails. Generous: Wine on a loaded
// machine can take seconds to bring a window up; it is only a bound on a hang.
inline constexpr DWORD kPatience = 60000;

// A visible top-level window of process `pid` with that class (any when empty)
// and title (any when empty); nullptr when none appeared within `ms`.
HWND WaitForWindow(DWORD pid, const std::wstring& className, const std::wstring& title, DWORD ms = kPatience);
// Same, at this moment.
HWND FindProcessWindow(DWORD pid, const std::wstring& className, const std::wstring& title);

// WM_GETTEXT, which works across processes (GetWindowText does not).
std::wstring WindowText(HWND window);
std::wstring ClassName(HWND window);

// A message box as the user sees it.
struct MessageBoxView {
    std::wstring caption;
    std::wstring text;
    std::vector<std::wstring> buttons;  // captions in child order
    HWND owner = nullptr;
};
MessageBoxView ReadMessageBox(HWND box);

// The icon's colour as painted: the stop icon is red, the information icon blue.
enum class IconHue { None, Red, Blue };  // None: no clear colour within the wait
IconHue WaitForIconHue(HWND box, DWORD ms = 10000);

// Clicks a button of another process's dialog (posted: the click may open a
// modal box in the other process).
void ClickButton(HWND dialog, int id);
void ClickButton(HWND button);

}  // namespace testsupport

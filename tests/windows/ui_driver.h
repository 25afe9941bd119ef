// Drives SETUP.EXE from outside as a user would, for the folder search's
// tests: starts it, finds its windows, reads their texts, clicks and types,
// and waits for what follows, each wait with a deadline rather than a sleep.
// A stand-in for the end-to-end driver of tests/e2e until that one lands.
#pragma once

#include <windows.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "win/handle.h"

namespace ui {

using namespace std::chrono_literals;
using Duration = std::chrono::milliseconds;

// Generous: Wine under load takes seconds to start a program.
constexpr Duration kDeadline = 30s;

// Polls `done` until it holds or the deadline passes; true when it held.
bool WaitUntil(const std::function<bool()>& done, Duration deadline = kDeadline);

class Process {
public:
    // Starts `exe` with `folder` as its current folder (empty: ours).
    explicit Process(const std::wstring& exe, const std::wstring& folder = L"");
    ~Process();  // a process still running at the end of a test is ended
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;

    DWORD Id() const { return id_; }
    // The exit code once the process has ended within the deadline.
    std::optional<DWORD> WaitForExit(Duration deadline = kDeadline) const;

private:
    win::UniqueKernelHandle process_;
    DWORD id_ = 0;
};

// Visible top-level windows of the process with this caption.
std::vector<HWND> VisibleWindows(DWORD pid, const std::wstring& caption);
// Waits for one; null when none came within the deadline.
HWND WaitForWindow(DWORD pid, const std::wstring& caption, Duration deadline = kDeadline);
// Waits until the window is hidden or gone; true when it was.
bool WaitHidden(HWND window, Duration deadline = kDeadline);

std::wstring TextOf(HWND hwnd);
std::wstring ClassOf(HWND hwnd);
std::vector<HWND> Children(HWND parent);  // in creation order
std::vector<HWND> ChildrenOfClass(HWND parent, const std::wstring& cls);
HWND ChildWithText(HWND parent, const std::wstring& text);
bool Enabled(HWND hwnd);
// The window with the keyboard focus in the thread that owns `window`.
HWND FocusOf(HWND window);

// Input as the window manager would deliver it, posted so that the caller
// never waits on a handler that opens a modal window.
void Click(HWND button);
void CloseFromTitleBar(HWND window);
void PressKey(HWND window, WORD vk);
void DoubleClickAt(HWND window, int x, int y);  // client coordinates
// Sets a control's text (an edit box being typed over).
void SetText(HWND hwnd, const std::wstring& text);

// The game folder record; none when it is missing.
std::optional<std::wstring> ReadRecord();
void DeleteRecord();

// Empties a folder (a scratch drive's root) of everything in it.
void EmptyFolder(const std::wstring& folder);
// Creates the folders of `path` and, unless it ends in "\", the file.
void MakePath(const std::wstring& path);
bool FolderExists(const std::wstring& path);

}  // namespace ui

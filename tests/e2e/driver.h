// Drives SETUP.EXE from the outside as a user would: starts it as a child
// process, finds its windows, reads their texts, clicks their buttons and
// waits for what follows, each wait with a deadline rather than a sleep.
#pragma once

#include <windows.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "win/handle.h"

namespace e2e {

using namespace std::chrono_literals;
using Duration = std::chrono::milliseconds;

// Generous: Wine under load starts a program in seconds, not milliseconds, and
// the first start of a boot in the emulated i686 test machine took over 20 s.
constexpr Duration kDeadline = 60s;

// Polls `done` until it holds or the deadline passes; true when it held.
bool WaitUntil(const std::function<bool()>& done, Duration deadline = kDeadline);

class Process {
public:
    // Starts `exe` in `folder` as its current folder (empty: the caller's).
    explicit Process(const std::wstring& exe, const std::wstring& folder = L"");
    Process(Process&&) = default;
    ~Process();  // a process still running at the end of a test is ended

    DWORD Id() const { return id_; }
    bool Running() const;
    // The exit code once the process has ended within the deadline.
    std::optional<DWORD> WaitForExit(Duration deadline = kDeadline) const;

private:
    win::UniqueKernelHandle process_;
    DWORD id_ = 0;
};

// Top-level windows of a process with a given caption (visible or not).
std::vector<HWND> TopLevelWindows(DWORD pid, const std::wstring& caption = L"", bool visibleOnly = false);
// Waits for a visible top-level window of the process with the caption.
HWND WaitForWindow(DWORD pid, const std::wstring& caption, Duration deadline = kDeadline);
// Waits until the window is hidden or gone; true when it was.
bool WaitHidden(HWND window, Duration deadline = kDeadline);

std::wstring TextOf(HWND hwnd);
std::wstring ClassOf(HWND hwnd);
RECT WindowRectOf(HWND hwnd);
RECT ClientRectOf(HWND hwnd);  // size of the client area, origin 0
// Child windows in creation order, as the window manager keeps them.
std::vector<HWND> Children(HWND parent);
// The child with this exact text; null when there is none.
HWND ChildWithText(HWND parent, const std::wstring& text);
// The children of one window class ("Edit", "ListBox"...), in creation order.
std::vector<HWND> ChildrenOfClass(HWND parent, const std::wstring& cls);
// A child's rectangle in its parent's client coordinates.
RECT RectInParent(HWND child);

// Clicks a button the way a user does, without waiting for what the click
// runs: the click may open a modal window that keeps the handler busy.
void Click(HWND button);
// The title bar's close box.
void CloseFromTitleBar(HWND window);
void PressKey(HWND window, WORD vk);
// A double click at a point of the window's client area, as the mouse gives it.
void DoubleClickAt(HWND window, int x, int y);
// Types over a control's whole text (an edit box).
void SetText(HWND hwnd, const std::wstring& text);

// The window with keyboard focus in the thread that owns `window`.
HWND FocusOf(HWND window);

// A window's client area as shown on screen, copied once; pixels are then
// read from the copy.
class Snapshot {
public:
    explicit Snapshot(HWND window);
    COLORREF At(int x, int y) const;  // client coordinates
    int Width() const { return width_; }
    int Height() const { return height_; }

private:
    int width_ = 0, height_ = 0;
    std::vector<DWORD> pixels_;  // 32-bit BGRX rows, top-down
};

// The system's message box of a process (the error box): its caption and
// text, found by class "#32770" and its static text.
struct MessageBoxView {
    HWND hwnd = nullptr;
    std::wstring caption, text;
};
MessageBoxView WaitForMessageBox(DWORD pid, Duration deadline = kDeadline);

// Scratch folder under the prefix's temp folder, removed with its contents.
class ScratchDir {
public:
    ScratchDir();
    ~ScratchDir();
    const std::wstring& Path() const { return path_; }  // ends with a separator

private:
    std::wstring path_;
};

std::vector<unsigned char> ReadFileBytes(const std::wstring& path);
void WriteFileBytes(const std::wstring& path, const std::vector<unsigned char>& bytes);

// The game folder record as the program and the game keep it.
void SetRecord(const std::wstring& folder);
void SetRecordRaw(DWORD type, const void* data, DWORD size);
void DeleteRecord();
// The record's folder; none when the value is missing.
std::optional<std::wstring> ReadRecord();

// Files and folders of a test's making: MakePath creates the folders of
// `path` and, unless it ends in "\", the (empty) file; EmptyFolder removes
// everything in a folder, such as a scratch drive's root.
void MakePath(const std::wstring& path);
void EmptyFolder(const std::wstring& folder);
bool FolderExists(const std::wstring& path);

}  // namespace e2e

/*
 * Starts a program, finds its visible top-level windows by exact caption, reads their texts and
 * posts input to them, polling with deadlines through WaitUntil. WaitForWindow and WaitHidden are
 * both built on that poll. Every input helper posts its messages and returns at once. The
 * remaining helpers prepare fixtures: the game folder value in the current user's registry, and
 * folders and files on disk.
 */
#include "tests/windows/ui_driver.h"

#include <stdexcept>
#include <thread>

namespace ui {
namespace {

// Carries the filter and the result vector through EnumWindows' LPARAM. The pointers are to the
// caller's locals, so they are valid only during that call.
struct FindArgs {
    DWORD pid;
    const std::wstring* caption;
    std::vector<HWND>* out;
};

// A window is kept only when its process, its visibility and its exact text all match, so an empty
// caption matches only untitled windows. Returning TRUE lets the enumeration go on over every
// top-level window.
BOOL CALLBACK CollectTopLevel(HWND hwnd, LPARAM lp) {
    auto* a = reinterpret_cast<FindArgs*>(lp);
    DWORD pid = 0;
    GetWindowThreadProcessId(hwnd, &pid);
    if (pid == a->pid && IsWindowVisible(hwnd) && TextOf(hwnd) == *a->caption) a->out->push_back(hwnd);
    return TRUE;
}

// EnumChildWindows also visits children's children, so the list holds all descendants, not just
// direct children.
BOOL CALLBACK CollectChild(HWND hwnd, LPARAM lp) {
    reinterpret_cast<std::vector<HWND>*>(lp)->push_back(hwnd);
    return TRUE;
}

}  // namespace

// The condition is tried before the clock is checked, so even a zero deadline polls once. Polling
// then goes on every 10 ms until the deadline.
bool WaitUntil(const std::function<bool()>& done, Duration deadline) {
    const auto end = std::chrono::steady_clock::now() + deadline;
    for (;;) {
        if (done()) return true;
        if (std::chrono::steady_clock::now() >= end) return false;
        std::this_thread::sleep_for(10ms);
    }
}

Process::Process(const std::wstring& exe, const std::wstring& folder) {
    STARTUPINFOW si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    // The path is quoted so that one with spaces stays a single argument. The buffer is writable
    // because CreateProcessW may modify it.
    std::wstring cmd = L"\"" + exe + L"\"";
    if (!CreateProcessW(exe.c_str(), cmd.data(), nullptr, nullptr, FALSE, 0, nullptr,
                        folder.empty() ? nullptr : folder.c_str(), &si, &pi)) {
        throw std::runtime_error("CreateProcessW failed: " + std::to_string(GetLastError()));
    }
    // Only the process handle is kept; closing the thread handle here keeps it from leaking.
    CloseHandle(pi.hThread);
    process_.reset(pi.hProcess);
    id_ = pi.dwProcessId;
}

Process::~Process() {
    // A zero timeout only asks whether the process still runs. If it does, it is ended with code
    // 99 and given up to 10 s to go.
    if (WaitForSingleObject(process_.get(), 0) == WAIT_TIMEOUT) {
        TerminateProcess(process_.get(), 99);
        WaitForSingleObject(process_.get(), 10000);
    }
}

std::optional<DWORD> Process::WaitForExit(Duration deadline) const {
    // Milliseconds go straight to the wait: 30s becomes 30000. A timeout or failed wait gives
    // nullopt.
    if (WaitForSingleObject(process_.get(), static_cast<DWORD>(deadline.count())) != WAIT_OBJECT_0) return std::nullopt;
    DWORD code = 0;
    GetExitCodeProcess(process_.get(), &code);
    return code;
}

std::vector<HWND> VisibleWindows(DWORD pid, const std::wstring& caption) {
    std::vector<HWND> out;
    FindArgs args{pid, &caption, &out};
    EnumWindows(CollectTopLevel, reinterpret_cast<LPARAM>(&args));
    return out;
}

HWND WaitForWindow(DWORD pid, const std::wstring& caption, Duration deadline) {
    HWND found = nullptr;
    WaitUntil(
        [&] {
            const auto windows = VisibleWindows(pid, caption);
            found = windows.empty() ? nullptr : windows.front();
            return found != nullptr;
        },
        deadline);
    return found;
}

bool WaitHidden(HWND window, Duration deadline) {
    return WaitUntil([&] { return !IsWindow(window) || !IsWindowVisible(window); }, deadline);
}

std::wstring TextOf(HWND hwnd) {
    // WM_GETTEXT: GetWindowText does not ask other processes' controls.
    wchar_t buf[1024] = {};
    DWORD_PTR got = 0;
    // Against a hung window, SMTO_ABORTIFHUNG and the 5 s limit give an empty string instead of
    // blocking. `got` counts the characters copied, and text past 1023 characters is cut.
    SendMessageTimeoutW(hwnd, WM_GETTEXT, 1024, reinterpret_cast<LPARAM>(buf), SMTO_ABORTIFHUNG, 5000, &got);
    return std::wstring(buf, got);
}

std::wstring ClassOf(HWND hwnd) {
    wchar_t buf[256] = {};
    GetClassNameW(hwnd, buf, 256);
    return buf;
}

std::vector<HWND> Children(HWND parent) {
    std::vector<HWND> out;
    EnumChildWindows(parent, CollectChild, reinterpret_cast<LPARAM>(&out));
    return out;
}

std::vector<HWND> ChildrenOfClass(HWND parent, const std::wstring& cls) {
    std::vector<HWND> out;
    for (HWND h : Children(parent)) {
        // Case-insensitive, so "edit" matches "Edit".
        if (lstrcmpiW(ClassOf(h).c_str(), cls.c_str()) == 0) out.push_back(h);
    }
    return out;
}

HWND ChildWithText(HWND parent, const std::wstring& text) {
    for (HWND h : Children(parent)) {
        if (TextOf(h) == text) return h;
    }
    return nullptr;
}

bool Enabled(HWND hwnd) { return IsWindowEnabled(hwnd) != FALSE; }

HWND FocusOf(HWND window) {
    GUITHREADINFO info{};
    info.cbSize = sizeof info;
    // Reads the focus through the owning thread's GUI state, which works across processes. Returns
    // null when the call fails.
    if (!GetGUIThreadInfo(GetWindowThreadProcessId(window, nullptr), &info)) return nullptr;
    return info.hwndFocus;
}

void Click(HWND button) { PostMessageW(button, BM_CLICK, 0, 0); }

void CloseFromTitleBar(HWND window) { PostMessageW(window, WM_SYSCOMMAND, SC_CLOSE, 0); }

void PressKey(HWND window, WORD vk) {
    // lParam 1 is a repeat count of one. 0xC0000001 sets the previous-state and transition bits of
    // a key being released.
    PostMessageW(window, WM_KEYDOWN, vk, 1);
    PostMessageW(window, WM_KEYUP, vk, 0xC0000001);
}

void DoubleClickAt(HWND window, int x, int y) {
    // The down, up, double-click, up order is the sequence a real double click produces.
    const LPARAM at = MAKELPARAM(x, y);
    PostMessageW(window, WM_LBUTTONDOWN, MK_LBUTTON, at);
    PostMessageW(window, WM_LBUTTONUP, 0, at);
    PostMessageW(window, WM_LBUTTONDBLCLK, MK_LBUTTON, at);
    PostMessageW(window, WM_LBUTTONUP, 0, at);
}

void SetText(HWND hwnd, const std::wstring& text) {
    DWORD_PTR ignored = 0;
    SendMessageTimeoutW(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()), SMTO_ABORTIFHUNG, 5000,
                        &ignored);
}

std::optional<std::wstring> ReadRecord() {
    wchar_t buf[1024];
    // RegGetValueW takes the size in bytes, not characters. A longer value fails and gives
    // nullopt.
    DWORD size = sizeof buf;
    if (RegGetValueW(HKEY_CURRENT_USER, L"Software\\KAVO\\TORVELIN", L"GameDir", RRF_RT_REG_SZ, nullptr, buf,
                     &size) != ERROR_SUCCESS) {
        return std::nullopt;
    }
    return std::wstring(buf);
}

void DeleteRecord() { RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\KAVO"); }

void EmptyFolder(const std::wstring& folder) {
    std::wstring base = folder;
    // `folder` must not be empty, since back() is read.
    if (base.back() != L'\\') base += L'\\';
    WIN32_FIND_DATAW fd;
    win::UniqueFind find(FindFirstFileW((base + L"*").c_str(), &fd));
    if (!find) return;
    do {
        const std::wstring name = fd.cFileName;
        if (name == L"." || name == L"..") continue;
        const std::wstring path = base + name;
        // Clearing attributes such as read-only first lets the delete or remove that follows
        // succeed.
        SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
        if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            EmptyFolder(path);
            RemoveDirectoryW(path.c_str());
        } else {
            DeleteFileW(path.c_str());
        }
    } while (FindNextFileW(find.get(), &fd));
}

void MakePath(const std::wstring& path) {
    // Searching from index 3 skips a drive root. For "C:\a\b\f.txt" it creates C:\a and C:\a\b,
    // ignoring folders that already exist, then the file.
    for (std::size_t sep = path.find(L'\\', 3); sep != std::wstring::npos; sep = path.find(L'\\', sep + 1)) {
        CreateDirectoryW(path.substr(0, sep).c_str(), nullptr);
    }
    if (path.back() == L'\\') return;
    // CREATE_ALWAYS truncates an existing file to empty, and the handle closes at the end of
    // scope.
    win::UniqueFile file(CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
    if (!file) throw std::runtime_error("cannot create a fixture file");
}

bool FolderExists(const std::wstring& path) {
    const DWORD a = GetFileAttributesW(path.c_str());
    // A missing path gives INVALID_FILE_ATTRIBUTES, and an existing file gives false.
    return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

}  // namespace ui

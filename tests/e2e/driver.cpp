/*
 * Drives SETUP.EXE from outside for end-to-end tests. It starts and ends the process, finds its
 * windows by process id, caption, class or text, and acts on them with posted messages. It reads
 * control texts, focus and client-area pixels, and prepares the world the program sees: scratch
 * folders, files and the HKEY_CURRENT_USER game folder record. Waiting goes through WaitUntil,
 * which polls a condition until a deadline.
 */
#include "tests/e2e/driver.h"

#include <stdexcept>
#include <thread>

#include "tests/windows/support/process.h"
#include "win/gdi.h"

namespace e2e {
namespace {

// The product's record key and section joined into one path, with the value named GameDir below
// it.
constexpr wchar_t kRecordKey[] = L"Software\\KAVO\\TORVELIN";

// Reads GetLastError while building the message, so it must be called right after the failing
// call.
std::runtime_error Failure(const char* what) {
    return std::runtime_error(std::string(what) + " (error " + std::to_string(GetLastError()) + ")");
}

struct FindArgs {
    DWORD pid;
    const std::wstring* caption;
    bool visibleOnly;
    std::vector<HWND>* out;
};

// Collects the windows of one process for EnumWindows. Returning TRUE on every window keeps the
// enumeration going, so all matches are gathered. An empty caption matches any caption.
BOOL CALLBACK CollectTopLevel(HWND hwnd, LPARAM lp) {
    auto* a = reinterpret_cast<FindArgs*>(lp);
    DWORD pid = 0;
    GetWindowThreadProcessId(hwnd, &pid);
    if (pid != a->pid) return TRUE;
    if (a->visibleOnly && !IsWindowVisible(hwnd)) return TRUE;
    if (!a->caption->empty() && TextOf(hwnd) != *a->caption) return TRUE;
    a->out->push_back(hwnd);
    return TRUE;
}

// EnumChildWindows reaches descendants at every depth, so this collects grandchildren too.
BOOL CALLBACK CollectChild(HWND hwnd, LPARAM lp) {
    auto* out = reinterpret_cast<std::vector<HWND>*>(lp);
    out->push_back(hwnd);
    return TRUE;
}

}  // namespace

// The condition is tested before the clock, so one that already holds returns true even with a
// zero deadline. Between tests it sleeps 10 ms.
bool WaitUntil(const std::function<bool()>& done, Duration deadline) {
    const auto end = std::chrono::steady_clock::now() + deadline;
    for (;;) {
        if (done()) return true;
        if (std::chrono::steady_clock::now() >= end) return false;
        std::this_thread::sleep_for(10ms);
    }
}

// The command line quotes the path, so a path with spaces stays one argument. Waits up to 10 s for
// the program to idle for input, so its first window usually exists once the constructor returns.
Process::Process(const std::wstring& exe, const std::wstring& folder) {
    testsupport::StartedProcess started = testsupport::StartProcess(exe, L"\"" + exe + L"\"", folder);
    process_ = std::move(started.process);
    id_ = started.id;
    WaitForInputIdle(process_.get(), 10000);
}

// A process still running when the test ends is killed with exit code 99, then given up to 5 s to
// finish.
Process::~Process() {
    if (process_ && Running()) {
        TerminateProcess(process_.get(), 99);
        WaitForSingleObject(process_.get(), 5000);
    }
}

bool Process::Running() const { return WaitForSingleObject(process_.get(), 0) == WAIT_TIMEOUT; }

std::optional<DWORD> Process::WaitForExit(Duration deadline) const {
    // The deadline's count goes to WaitForSingleObject, which reads it as milliseconds. A timeout
    // or a failure gives nullopt.
    if (WaitForSingleObject(process_.get(), static_cast<DWORD>(deadline.count())) != WAIT_OBJECT_0) return std::nullopt;
    DWORD code = 0;
    GetExitCodeProcess(process_.get(), &code);
    return code;
}

std::vector<HWND> TopLevelWindows(DWORD pid, const std::wstring& caption, bool visibleOnly) {
    std::vector<HWND> out;
    FindArgs args{pid, &caption, visibleOnly, &out};
    EnumWindows(CollectTopLevel, reinterpret_cast<LPARAM>(&args));
    return out;
}

// Returns the first visible top-level window that matches, or nullptr once the deadline passes.
HWND WaitForWindow(DWORD pid, const std::wstring& caption, Duration deadline) {
    HWND found = nullptr;
    WaitUntil(
        [&] {
            const auto windows = TopLevelWindows(pid, caption, true);
            found = windows.empty() ? nullptr : windows.front();
            return found != nullptr;
        },
        deadline);
    return found;
}

// A window that no longer exists counts as hidden.
bool WaitHidden(HWND window, Duration deadline) {
    return WaitUntil([&] { return !IsWindow(window) || !IsWindowVisible(window); }, deadline);
}

std::wstring TextOf(HWND hwnd) {
    // WM_GETTEXT rather than GetWindowText: the latter does not ask windows
    // of other processes for their controls' texts.
    wchar_t buf[1024] = {};
    DWORD_PTR got = 0;
    // If the target does not answer within 5 s, or is hung, `got` stays 0 and the text comes back
    // empty. Longer texts are cut to 1023 characters.
    SendMessageTimeoutW(hwnd, WM_GETTEXT, 1024, reinterpret_cast<LPARAM>(buf), SMTO_ABORTIFHUNG, 5000, &got);
    return std::wstring(buf, got);
}

std::wstring ClassOf(HWND hwnd) {
    wchar_t buf[256] = {};
    GetClassNameW(hwnd, buf, 256);
    return buf;
}

RECT WindowRectOf(HWND hwnd) {
    RECT r{};
    GetWindowRect(hwnd, &r);
    return r;
}

RECT ClientRectOf(HWND hwnd) {
    RECT r{};
    GetClientRect(hwnd, &r);
    return r;
}

std::vector<HWND> Children(HWND parent) {
    std::vector<HWND> out;
    EnumChildWindows(parent, CollectChild, reinterpret_cast<LPARAM>(&out));
    return out;
}

HWND ChildWithText(HWND parent, const std::wstring& text) {
    for (HWND h : Children(parent)) {
        if (TextOf(h) == text) return h;
    }
    return nullptr;
}

std::vector<HWND> ChildrenOfClass(HWND parent, const std::wstring& cls) {
    std::vector<HWND> out;
    for (HWND h : Children(parent)) {
        // Case-insensitive, so "button" matches "Button".
        if (lstrcmpiW(ClassOf(h).c_str(), cls.c_str()) == 0) out.push_back(h);
    }
    return out;
}

RECT RectInParent(HWND child) {
    RECT r = WindowRectOf(child);
    // Maps both corners from screen coordinates into the parent's client coordinates, where the
    // form's layout places its controls.
    MapWindowPoints(HWND_DESKTOP, GetParent(child), reinterpret_cast<POINT*>(&r), 2);
    return r;
}

// Posted, not sent, so the test goes on while the program handles the click, and any modal box it
// opens does not block the driver.
void Click(HWND button) { PostMessageW(button, BM_CLICK, 0, 0); }

void CloseFromTitleBar(HWND window) { PostMessageW(window, WM_SYSCOMMAND, SC_CLOSE, 0); }

void PressKey(HWND window, WORD vk) {
    // Key down with repeat count 1. The key-up sets the previous-state and transition bits, as a
    // real release does.
    PostMessageW(window, WM_KEYDOWN, vk, 1);
    PostMessageW(window, WM_KEYUP, vk, 0xC0000001);
}

void DoubleClickAt(HWND window, int x, int y) {
    const LPARAM at = MAKELPARAM(x, y);
    // Mirrors the order of a real double click, in which the second press arrives as
    // WM_LBUTTONDBLCLK. The coordinates are client coordinates of `window`.
    PostMessageW(window, WM_LBUTTONDOWN, MK_LBUTTON, at);
    PostMessageW(window, WM_LBUTTONUP, 0, at);
    PostMessageW(window, WM_LBUTTONDBLCLK, MK_LBUTTON, at);
    PostMessageW(window, WM_LBUTTONUP, 0, at);
}

void SetText(HWND hwnd, const std::wstring& text) {
    DWORD_PTR ignored = 0;
    SendMessageTimeoutW(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()), SMTO_ABORTIFHUNG, 5000, &ignored);
}

HWND FocusOf(HWND window) {
    GUITHREADINFO info{};
    info.cbSize = sizeof info;
    // Asks for the focus of the thread that owns `window`, which works for windows of another
    // process.
    if (!GetGUIThreadInfo(GetWindowThreadProcessId(window, nullptr), &info)) return nullptr;
    return info.hwndFocus;
}

Snapshot::Snapshot(HWND window) {
    // Copies the client area from the screen, so anything lying over the window at that moment is
    // in the picture too.
    const RECT client = ClientRectOf(window);
    width_ = client.right;
    height_ = client.bottom;
    POINT origin{0, 0};
    ClientToScreen(window, &origin);
    const win::WindowDc screen(nullptr);
    win::UniqueMemoryDc dc(CreateCompatibleDC(screen.get()));
    win::UniqueBitmap bitmap(CreateCompatibleBitmap(screen.get(), width_, height_));
    {
        const win::SelectObjectScope select(dc.get(), bitmap.get());
        BitBlt(dc.get(), 0, 0, width_, height_, screen.get(), origin.x, origin.y, SRCCOPY);
    }
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof bi.bmiHeader;
    bi.bmiHeader.biWidth = width_;
    bi.bmiHeader.biHeight = -height_;  // top-down
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    bi.bmiHeader.biCompression = BI_RGB;
    pixels_.resize(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_));
    GetDIBits(dc.get(), bitmap.get(), 0, static_cast<UINT>(height_), pixels_.data(), &bi, DIB_RGB_COLORS);
}

COLORREF Snapshot::At(int x, int y) const {
    const DWORD p =
        pixels_[static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) + static_cast<std::size_t>(x)];
    // A 32-bit DIB pixel holds blue in the low byte and red in bits 16 to 23. RGB reorders them
    // into a COLORREF, so 0x00FF0000 in the buffer becomes RGB(255, 0, 0).
    return RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
}

MessageBoxView WaitForMessageBox(DWORD pid, Duration deadline) {
    MessageBoxView view;
    WaitUntil(
        [&] {
            for (HWND h : TopLevelWindows(pid, L"", true)) {
                // "#32770" is the system dialog class that message boxes use.
                if (ClassOf(h) != L"#32770") continue;
                view.hwnd = h;
                view.caption = TextOf(h);
                // The message is the static control with id 0xFFFF.
                if (HWND text = GetDlgItem(h, 0xFFFF)) view.text = TextOf(text);
                return true;
            }
            return false;
        },
        deadline);
    return view;
}

ScratchDir::ScratchDir() {
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    // Static, so each scratch folder in one run gets a new name: process 4242 makes e2e-4242-1,
    // then e2e-4242-2.
    static int counter = 0;
    path_ = std::wstring(temp) + L"e2e-" + std::to_wstring(GetCurrentProcessId()) + L"-" + std::to_wstring(++counter);
    CreateDirectoryW(path_.c_str(), nullptr);
    // The separator is added after the folder is made, so callers can append file names directly;
    // the destructor relies on it too.
    path_ += L"\\";
}

ScratchDir::~ScratchDir() {
    // Files only: the tests make no subfolders.
    WIN32_FIND_DATAW fd;
    os::UniqueFind find(FindFirstFileW((path_ + L"*").c_str(), &fd));
    if (find) {
        do {
            if (!(fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
                const std::wstring file = path_ + fd.cFileName;
                // Clears read-only and similar attributes, which would otherwise make DeleteFileW
                // fail.
                SetFileAttributesW(file.c_str(), FILE_ATTRIBUTE_NORMAL);
                DeleteFileW(file.c_str());
            }
        } while (FindNextFileW(find.get(), &fd));
    }
    // The search handle is closed before RemoveDirectoryW, so it no longer holds the folder open.
    find.reset();
    RemoveDirectoryW(path_.c_str());
}

std::vector<unsigned char> ReadFileBytes(const std::wstring& path) {
    // A missing or unopenable file reads as empty. Sharing write access lets the test read a file
    // another process still has open for writing.
    os::UniqueFile file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                    OPEN_EXISTING, 0, nullptr));
    if (!file) return {};
    LARGE_INTEGER size{};
    GetFileSizeEx(file.get(), &size);
    std::vector<unsigned char> bytes(static_cast<std::size_t>(size.QuadPart));
    DWORD got = 0;
    if (!bytes.empty()) ReadFile(file.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &got, nullptr);
    // Trims the buffer to what ReadFile actually delivered.
    bytes.resize(got);
    return bytes;
}

void WriteFileBytes(const std::wstring& path, const std::vector<unsigned char>& bytes) {
    // CREATE_ALWAYS replaces any existing file, so the result holds exactly `bytes`.
    os::UniqueFile file(CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
    if (!file) throw Failure("CreateFileW");
    DWORD put = 0;
    if (!bytes.empty()) WriteFile(file.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &put, nullptr);
}

void SetRecordRaw(DWORD type, const void* data, DWORD size) {
    os::UniqueKey key;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, kRecordKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, key.put(), nullptr) !=
        ERROR_SUCCESS) {
        throw Failure("RegCreateKeyExW");
    }
    RegSetValueExW(key.get(), L"GameDir", 0, type, static_cast<const BYTE*>(data), size);
}

void SetRecord(const std::wstring& folder) {
    // The size counts the terminating NUL: "C:\G\" is 5 characters and gives 12 bytes.
    SetRecordRaw(REG_SZ, folder.c_str(), static_cast<DWORD>((folder.size() + 1) * sizeof(wchar_t)));
}

// Removes the whole KAVO tree, section and value included, so the program finds no record at all.
void DeleteRecord() { RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\KAVO"); }

std::optional<std::wstring> ReadRecord() {
    wchar_t buf[1024];
    DWORD size = sizeof buf;
    // RRF_RT_REG_SZ makes a value of any other type read as absent.
    if (RegGetValueW(HKEY_CURRENT_USER, kRecordKey, L"GameDir", RRF_RT_REG_SZ, nullptr, buf, &size) != ERROR_SUCCESS) {
        return std::nullopt;
    }
    return std::wstring(buf);
}

void MakePath(const std::wstring& path) {
    // The search starts at index 3 to skip a drive root such as "C:\". For "C:\A\B\f.txt" it
    // creates "C:\A" and then "C:\A\B".
    for (std::size_t sep = path.find(L'\\', 3); sep != std::wstring::npos; sep = path.find(L'\\', sep + 1)) {
        CreateDirectoryW(path.substr(0, sep).c_str(), nullptr);
    }
    // A path ending in a separator names only folders; otherwise its last part is created as an
    // empty file.
    if (path.back() == L'\\') return;
    os::UniqueFile file(CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
    if (!file) throw Failure("CreateFileW");
}

void EmptyFolder(const std::wstring& folder) {
    const std::wstring base = folder.back() == L'\\' ? folder : folder + L"\\";
    WIN32_FIND_DATAW fd;
    os::UniqueFind find(FindFirstFileW((base + L"*").c_str(), &fd));
    if (!find) return;
    do {
        const std::wstring name = fd.cFileName;
        // Skips the entries that stand for the folder itself and its parent, which would otherwise
        // lead the recursion back up.
        if (name == L"." || name == L"..") continue;
        const std::wstring path = base + name;
        SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
        // The folder given is emptied but kept; only what lies inside is removed.
        if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            // A link is removed, not followed.
            if (!(fd.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)) EmptyFolder(path);
            RemoveDirectoryW(path.c_str());
        } else {
            DeleteFileW(path.c_str());
        }
    } while (FindNextFileW(find.get(), &fd));
}

bool FolderExists(const std::wstring& path) {
    const DWORD a = GetFileAttributesW(path.c_str());
    // INVALID_FILE_ATTRIBUTES has every bit set, the directory bit included, so it must be ruled
    // out first.
    return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

}  // namespace e2e

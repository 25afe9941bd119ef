/*
 * Finds and drives another process's windows for the UI tests. Top-level windows are enumerated
 * and filtered by process, visibility and caption. Texts are read with timed messages, so a hung
 * child cannot block the test, and input reaches the child as posted messages. The waiting helpers
 * poll through WaitUntil. Snapshot and WaitForIconHue read pixels from the screen, and
 * ReadMessageBox collects a message box's caption, text and visible buttons.
 */
#include "tests/windows/support/ui.h"

#include "os/unicode.h"
#include "ui/gdi.h"

namespace testsupport {
namespace {

// Everything CollectTopLevel needs, passed through EnumWindows' LPARAM; the pointers refer to
// locals of TopLevelWindows, which outlive the enumeration.
struct FindArgs {
    DWORD pid;
    const std::wstring* caption;
    bool visibleOnly;
    std::vector<HWND>* out;
};

// Always returns TRUE, so every top-level window is visited. An empty caption matches any window,
// and TextOf is asked only after the cheaper process and visibility checks pass.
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

BOOL CALLBACK CollectChild(HWND hwnd, LPARAM lp) {
    auto* out = reinterpret_cast<std::vector<HWND>*>(lp);
    out->push_back(hwnd);
    return TRUE;
}

}  // namespace

std::vector<HWND> TopLevelWindows(DWORD pid, const std::wstring& caption, bool visibleOnly) {
    std::vector<HWND> out;
    FindArgs args{pid, &caption, visibleOnly, &out};
    EnumWindows(CollectTopLevel, reinterpret_cast<LPARAM>(&args));
    return out;
}

HWND FindWindowOf(DWORD pid, const std::wstring& caption) {
    // Only visible windows are considered, and the first one enumerated is taken.
    const auto windows = TopLevelWindows(pid, caption, true);
    return windows.empty() ? nullptr : windows.front();
}

HWND WaitForWindow(DWORD pid, const std::wstring& caption, Duration deadline) {
    HWND found = nullptr;
    // The lambda stores each result in `found`, so this returns the window from the last check, or
    // null once the deadline has passed.
    WaitUntil([&] { return (found = FindWindowOf(pid, caption)) != nullptr; }, deadline);
    return found;
}

HWND TheWindow(DWORD pid, const std::wstring& caption, Duration deadline) {
    const HWND window = WaitForWindow(pid, caption, deadline);
    if (!window) {
        throw Missing("no window 「" + os::Narrow(caption) + "」 within " + std::to_string(deadline.count()) + " ms");
    }
    return window;
}

bool WaitHidden(HWND window, Duration deadline) {
    // A destroyed window also counts as hidden, so a window that closes instead of hiding ends the
    // wait too.
    return WaitUntil([&] { return !IsWindow(window) || !IsWindowVisible(window); }, deadline);
}

std::vector<HWND> TaskbarWindows(DWORD pid) {
    std::vector<HWND> out;
    for (HWND window : TopLevelWindows(pid, L"", true)) {
        const LONG_PTR exStyle = GetWindowLongPtrW(window, GWL_EXSTYLE);
        // A window gets a taskbar button when it has WS_EX_APPWINDOW. Otherwise it gets one when
        // it is unowned and has neither WS_EX_TOOLWINDOW nor WS_EX_NOACTIVATE.
        const bool button = (exStyle & WS_EX_APPWINDOW) ||
                            (!(exStyle & (WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE)) && !GetWindow(window, GW_OWNER));
        if (button) out.push_back(window);
    }
    return out;
}

std::wstring TextOf(HWND hwnd) {
    // WM_GETTEXT rather than GetWindowText: the latter does not ask windows
    // of other processes for their controls' texts.
    DWORD_PTR length = 0;
    // The buffer has room for the terminator and is cut to the count WM_GETTEXT reports. A hung or
    // failing window gives an empty string after at most 10 s per message.
    if (!SendMessageTimeoutW(hwnd, WM_GETTEXTLENGTH, 0, 0, SMTO_ABORTIFHUNG, 10000, &length)) return {};
    std::wstring text(length + 1, L'\0');
    DWORD_PTR copied = 0;
    SendMessageTimeoutW(hwnd, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()), SMTO_ABORTIFHUNG, 10000,
                        &copied);
    text.resize(copied);
    return text;
}

std::wstring ClassOf(HWND hwnd) {
    wchar_t name[256];
    const int n = GetClassNameW(hwnd, name, 256);
    // GetClassNameW returns 0 on failure, which gives an empty name.
    return std::wstring(name, n > 0 ? n : 0);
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

HWND ControlOf(HWND window, int id, const std::wstring& what) {
    const HWND control = window ? GetDlgItem(window, id) : nullptr;
    if (!control) {
        throw Missing("no " + os::Narrow(what) + " (ID " + std::to_string(id) + ") in the window 「" +
                      os::Narrow(window ? TextOf(window) : L"(none)") + "」");
    }
    return control;
}

HWND ButtonOf(HWND box, ui::DlgButton button) {
    const ui::DlgButtonDef& def = ui::DefOf(button);
    return ControlOf(box, def.id, std::wstring(L"button 「") + def.caption + L"」");
}

std::vector<HWND> ChildrenOfClass(HWND parent, const std::wstring& cls) {
    std::vector<HWND> out;
    for (HWND h : Children(parent)) {
        if (lstrcmpiW(ClassOf(h).c_str(), cls.c_str()) == 0) out.push_back(h);
    }
    return out;
}

RECT RectInParent(HWND child) {
    RECT r = WindowRectOf(child);
    // Maps both corners from screen coordinates to the parent's client coordinates; the RECT is
    // read as two POINTs.
    MapWindowPoints(HWND_DESKTOP, GetParent(child), reinterpret_cast<POINT*>(&r), 2);
    return r;
}

void Click(HWND button) {
    if (!button) throw Missing("a click on no window");
    // Posted, not sent: the call returns at once and the click runs later on the child's thread,
    // so callers must wait for its effect.
    PostMessageW(button, BM_CLICK, 0, 0);
}

void ClickButton(HWND dialog, int id) {
    // lParam carries the button's handle, as in the BN_CLICKED notification a real button sends
    // its parent.
    PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
}

void CloseFromTitleBar(HWND window) { PostMessageW(window, WM_SYSCOMMAND, SC_CLOSE, 0); }

void PressKey(HWND window, WORD vk) {
    // lParam 1 is a repeat count of one; 0xC0000001 on key-up adds the previous-state and
    // transition bits of a real key release.
    PostMessageW(window, WM_KEYDOWN, vk, 1);
    PostMessageW(window, WM_KEYUP, vk, 0xC0000001);
}

void DoubleClickAt(HWND window, int x, int y) {
    // The message sequence of a real double click: down, up, double-click, up, all at client
    // coordinates (x, y).
    const LPARAM at = MAKELPARAM(x, y);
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
    if (!GetGUIThreadInfo(GetWindowThreadProcessId(window, nullptr), &info)) return nullptr;
    return info.hwndFocus;
}

bool TabTo(HWND window, HWND target) {
    // First waits, with the default deadline, for any control to hold focus. It then presses Tab
    // from the focused control at most 16 times, waiting up to 10 s each time for focus to move,
    // and reports whether `target` ends up focused.
    if (!WaitUntil([&] { return FocusOf(window) != nullptr; })) return false;
    for (int i = 0; i < 16 && FocusOf(window) != target; ++i) {
        const HWND from = FocusOf(window);
        PressKey(from, VK_TAB);
        WaitUntil([&] { return FocusOf(window) != from; }, 10s);
    }
    return FocusOf(window) == target;
}

std::vector<HWND> ButtonsDrawnAsDefault(HWND window) {
    std::vector<HWND> out;
    for (HWND button : ChildrenOfClass(window, L"Button")) {
        // BS_TYPEMASK isolates the button type, so only buttons of exactly type BS_DEFPUSHBUTTON
        // are collected.
        if ((GetWindowLongW(button, GWL_STYLE) & BS_TYPEMASK) == BS_DEFPUSHBUTTON) out.push_back(button);
    }
    return out;
}

bool WaitDrawnAsDefault(HWND window, HWND button, Duration deadline) {
    // Holds only when this button is the single default one, so a second default button keeps the
    // wait going.
    return WaitUntil([&] { return ButtonsDrawnAsDefault(window) == std::vector<HWND>{button}; }, deadline);
}

namespace {

POINT ClientOrigin(HWND window) {
    // The screen position of the client area's top-left corner, where Snapshot starts copying.
    POINT origin{0, 0};
    ClientToScreen(window, &origin);
    return origin;
}

}  // namespace

// Captures from the screen DC at the client origin. ClientRectOf's right and bottom are the width
// and height, because a client rectangle starts at 0,0.
Snapshot::Snapshot(HWND window)
    : Snapshot(ui::WindowDc(nullptr).get(), ClientOrigin(window), ClientRectOf(window).right,
               ClientRectOf(window).bottom) {}

Snapshot::Snapshot(HDC source, POINT origin, int width, int height) : width_(width), height_(height) {
    ui::UniqueMemoryDc dc(CreateCompatibleDC(source));
    ui::UniqueBitmap bitmap(CreateCompatibleBitmap(source, width_, height_));
    {
        const ui::SelectObjectScope select(dc.get(), bitmap.get());
        BitBlt(dc.get(), 0, 0, width_, height_, source, origin.x, origin.y, SRCCOPY);
    }
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof bi.bmiHeader;
    bi.bmiHeader.biWidth = width_;
    bi.bmiHeader.biHeight = -height_;  // top-down
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    bi.bmiHeader.biCompression = BI_RGB;
    // One DWORD per pixel at 32 bits. Since the rows run top-down, pixel (x, y) sits at y * width
    // + x, which is how At reads it.
    pixels_.resize(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_));
    GetDIBits(dc.get(), bitmap.get(), 0, static_cast<UINT>(height_), pixels_.data(), &bi, DIB_RGB_COLORS);
}

COLORREF Snapshot::At(int x, int y) const {
    const DWORD p =
        pixels_[static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) + static_cast<std::size_t>(x)];
    // DIB pixels hold blue in the low byte, then green, then red, so red is bits 16 to 23. RGB()
    // rebuilds a COLORREF, which keeps red in its low byte.
    return RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
}

MessageBoxView ReadMessageBox(HWND box) {
    MessageBoxView view;
    view.hwnd = box;
    view.caption = TextOf(box);
    view.owner = GetWindow(box, GW_OWNER);
    for (HWND child : Children(box)) {
        // Children returns all descendants, so only direct children of the box are read.
        if (GetParent(child) != box) continue;
        if (lstrcmpiW(ClassOf(child).c_str(), L"Button") == 0 && IsWindowVisible(child))
            view.buttons.push_back(TextOf(child));
        if (GetDlgCtrlID(child) == 0xFFFF) view.text = TextOf(child);  // a message box's text
    }
    return view;
}

std::wstring SystemMessageLine(DWORD code) {
    wchar_t text[1024];
    const DWORD n = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0, text,
                                   1024, nullptr);
    const std::wstring all(text, n);
    // Keeps only the first line of the system message; if FormatMessageW fails, n is 0 and the
    // result is empty.
    return all.substr(0, all.find_first_of(L"\r\n"));
}

MessageBoxView WaitForMessageBox(DWORD pid, Duration deadline) {
    MessageBoxView view;
    WaitUntil(
        [&] {
            for (HWND h : TopLevelWindows(pid, L"", true)) {
                // #32770 is the standard dialog class that message boxes use.
                if (ClassOf(h) != L"#32770") continue;
                view = ReadMessageBox(h);
                // A box caught while it is still being made up (seen on a
                // loaded machine) has neither caption nor text yet.
                if (view.caption.empty() && view.text.empty()) continue;
                return true;
            }
            return false;
        },
        deadline);
    return view;
}

IconHue WaitForIconHue(HWND box, Duration deadline) {
    // Read from the screen: a window DC of another process's window has no
    // pixels of that window under Wine.
    IconHue hue = IconHue::None;
    WaitUntil(
        [&] {
            for (HWND child : Children(box)) {
                if ((GetWindowLongW(child, GWL_STYLE) & SS_TYPEMASK) != SS_ICON) continue;
                const RECT r = WindowRectOf(child);
                // A screen DC is taken for each icon on each poll and read one GetPixel call per
                // pixel.
                const ui::WindowDc screen(nullptr);
                int red = 0, blue = 0;
                for (int y = r.top; y < r.bottom; ++y) {
                    for (int x = r.left; x < r.right; ++x) {
                        const COLORREF c = GetPixel(screen.get(), x, y);
                        const int R = GetRValue(c), G = GetGValue(c), B = GetBValue(c);
                        // A pixel counts as red when R > 150 and both G and B are below 110. It
                        // counts as blue when B > 150 and R is below 110.
                        if (R > 150 && G < 110 && B < 110)
                            ++red;
                        else if (B > 150 && R < 110)
                            ++blue;
                    }
                }
                // A hue needs more than 30 pixels and more than three times the other colour's
                // count. Example: 200 red and 50 blue gives Red, since 200 > 150; 200 red and 80
                // blue gives none, since 200 < 240, so the polling continues.
                if (red > 30 && red > 3 * blue) hue = IconHue::Red;
                if (blue > 30 && blue > 3 * red) hue = IconHue::Blue;
                if (hue != IconHue::None) return true;
            }
            return false;
        },
        deadline);
    return hue;
}

}  // namespace testsupport

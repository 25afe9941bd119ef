// Drives another process's windows as a user would: finds them, reads their
// texts and pixels, clicks, presses keys and waits for what follows, each
// wait with a deadline rather than a sleep.
#pragma once

#include <windows.h>

#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

#include "os/unicode.h"
#include "tests/windows/support/wait.h"
#include "ui/layout.h"
#include "ui/message_dlg.h"

namespace testsupport {

// What a test needs and did not find (a window, a control): thrown by the
// helpers below, it fails the test at once with its message, which names what
// is missing, rather than leaving a null window to fail later.
class Missing : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Top-level windows of a process with a given caption (any when empty).
std::vector<HWND> TopLevelWindows(DWORD pid, const std::wstring& caption = L"", bool visibleOnly = false);
// A visible top-level window of the process with the caption; null when none.
HWND FindWindowOf(DWORD pid, const std::wstring& caption);
// Waits for one; null when none appeared within the deadline.
HWND WaitForWindow(DWORD pid, const std::wstring& caption, Duration deadline = kDeadline);
// Waits for one that must come: Missing, naming it, when none appeared.
HWND TheWindow(DWORD pid, const std::wstring& caption, Duration deadline = kDeadline);
// Waits until the window is hidden or gone; true when it was.
bool WaitHidden(HWND window, Duration deadline = kDeadline);
// The process's windows that Windows gives a taskbar button and an Alt+Tab
// entry. Under Wine without a window manager there is no taskbar to look at,
// but the window properties that decide it are there: a visible top-level
// window gets a button when it carries WS_EX_APPWINDOW, or when it has no
// owner and is neither a tool window nor one that is never activated.
std::vector<HWND> TaskbarWindows(DWORD pid);

// WM_GETTEXT, which works across processes (GetWindowText does not).
std::wstring TextOf(HWND hwnd);
std::wstring ClassOf(HWND hwnd);
RECT WindowRectOf(HWND hwnd);
RECT ClientRectOf(HWND hwnd);  // size of the client area, origin 0
// Child windows in creation order, as the window manager keeps them.
std::vector<HWND> Children(HWND parent);
// The control with this ID (GetDlgItem); Missing, naming `what` and the
// window, when there is none.
HWND ControlOf(HWND window, int id, const std::wstring& what);
// The row of the layout table `form` that makes the control `member`
// (&Form::startButton); Missing when there is none.
template <class F, class Member>
const ui::ControlDef<F>& RowOf(const ui::FormDef<F>& form, Member member);
// That row's control in a window built from the table, found by the row's ID
// and named by its kind and caption.
template <class F, class Member>
HWND ControlOf(HWND window, const ui::FormDef<F>& form, Member member);
// A button of one of the program's message boxes (ui/message_dlg.h).
HWND ButtonOf(HWND box, ui::DlgButton button);
// The children of one window class ("Edit", "ListBox"...), in creation order.
std::vector<HWND> ChildrenOfClass(HWND parent, const std::wstring& cls);
// A child's rectangle in its parent's client coordinates.
RECT RectInParent(HWND child);

// Clicks a button the way a user does, without waiting for what the click
// runs: the click may open a modal window that keeps the handler busy. A null
// window throws Missing: a click that reaches nothing is never silent.
void Click(HWND button);
// The command of a dialog's button with this id, posted as a click sends it.
void ClickButton(HWND dialog, int id);
// The title bar's close box.
void CloseFromTitleBar(HWND window);
void PressKey(HWND window, WORD vk);
// A double click at a point of the window's client area, as the mouse gives it.
void DoubleClickAt(HWND window, int x, int y);
// Types over a control's whole text (an edit box).
void SetText(HWND hwnd, const std::wstring& text);

// The window with keyboard focus in the thread that owns `window`.
HWND FocusOf(HWND window);
// Presses Tab until `target` has the focus; false when it never gets it.
bool TabTo(HWND window, HWND target);
// The window's push buttons drawn with the default-button frame
// (BS_DEFPUSHBUTTON): the one that Enter clicks, or none.
std::vector<HWND> ButtonsDrawnAsDefault(HWND window);
// Waits until `button` is the one button of `window` drawn so; true when it is.
bool WaitDrawnAsDefault(HWND window, HWND button, Duration deadline = 10s);

// A window's client area as shown on screen, or a part of a drawing surface,
// copied once; pixels are then read from the copy.
class Snapshot {
public:
    explicit Snapshot(HWND window);
    Snapshot(HDC source, POINT origin, int width, int height);
    COLORREF At(int x, int y) const;  // client coordinates
    int Width() const { return width_; }
    int Height() const { return height_; }

private:
    int width_ = 0, height_ = 0;
    std::vector<DWORD> pixels_;  // 32-bit BGRX rows, top-down
};

// The system's message box (class "#32770") as the user sees it.
struct MessageBoxView {
    HWND hwnd = nullptr;
    std::wstring caption;
    std::wstring text;
    std::vector<std::wstring> buttons;  // visible buttons' captions in child order
    HWND owner = nullptr;
    HWND Ok() const { return ControlOf(hwnd, IDOK, L"button OK"); }
};
MessageBoxView ReadMessageBox(HWND box);
// The first message box of the process; hwnd null when none came.
MessageBoxView WaitForMessageBox(DWORD pid, Duration deadline = kDeadline);

// The system's own text for an error code, as the tests read it to compare
// with what a program shows: FormatMessageW in the user's language, up to its
// first line break; empty when the system has none.
std::wstring SystemMessageLine(DWORD code);

// The icon's colour as painted: the stop icon is red, the information icon blue.
enum class IconHue { None, Red, Blue };  // None: no clear colour within the wait
IconHue WaitForIconHue(HWND box, Duration deadline = 10s);

template <class F, class Member>
const ui::ControlDef<F>& RowOf(const ui::FormDef<F>& form, Member member) {
    for (const ui::ControlDef<F>& c : form.controls) {
        if (c.member == decltype(c.member)(member)) return c;
    }
    throw Missing("the layout table of 「" + os::Narrow(form.caption) + "」 has no row for that control");
}

template <class F, class Member>
HWND ControlOf(HWND window, const ui::FormDef<F>& form, Member member) {
    const ui::ControlDef<F>& row = RowOf(form, member);
    const wchar_t* kinds[] = {L"button", L"label", L"image"};  // the member's kinds, in order
    return ControlOf(window, row.id, std::wstring(kinds[row.member.index()]) + L" 「" + row.caption + L"」");
}

}  // namespace testsupport

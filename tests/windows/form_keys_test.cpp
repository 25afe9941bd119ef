// The keyboard rules of the program's windows, in-process: a window is shown
// modally, and from inside its message loop the messages that a key press
// makes are posted to the focused control (WM_KEYDOWN, WM_CHAR as
// TranslateMessage makes it, WM_KEYUP; a held key repeats the first two with
// bit 30, the previous state, set), followed by WM_CLOSE to the window. The
// loop dispatches them in that order through the form's own key handling, so
// when the window has closed, the keys have all been handled: the buttons
// whose clicks ran are the whole answer, with no waiting.
#include <windows.h>

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "os/unicode.h"
#include "tests/windows/support/ui.h"
#include "ui/app.h"
#include "ui/form.h"
#include "ui/message_dlg.h"

namespace {

using testsupport::ChildrenOfClass;
using testsupport::ChildWithText;

const wchar_t kFormClass[] = L"FormKeysTestForm";

// The windows of the table: two forms made here, with the pieces the
// program's windows are made of, and three message boxes.
enum class Window {
    Buttons,           // buttons only, none marked default or cancel (the update window, the folder dialog)
    EditOkCancel,      // an edit box, OK marked default, Cancel as the cancel button, Help (the chooser)
    InformationOk,     // MessageDlg with OK
    InformationAbort,  // MessageDlg with only 中止(&A)
    ConfirmYesNo,      // MessageDlg with はい(&Y) and いいえ(&N)
};

class Probe final : public ui::Form {
public:
    Probe(Window window, std::vector<std::wstring>& clicks) {
        CreateFrame(L"keys", ui::Border::Dialog, 400, 120);
        int order = 0, left = 8;
        const auto add = [&](const wchar_t* caption) {
            ui::Button* button = AddButton(RECT{left, 60, left + 90, 86}, caption, order++,
                                           [&clicks, caption] { clicks.push_back(caption); });
            left += 100;
            return button;
        };
        if (window == Window::Buttons) {
            add(L"First");
            add(L"Second");
            return;
        }
        AddEdit(RECT{8, 8, 300, 30}, L"text", order++);
        SetDefaultButton(add(L"OK"));
        cancelButton_ = add(L"Cancel");
        add(L"Help");
    }
};

enum class Keys { Enter, HeldEnter, Esc };

struct Row {
    const char* what;
    Window window;
    const wchar_t* focus;  // the button with this caption has the focus; "" for the edit box
    Keys keys;
    const wchar_t* clicked;  // the button whose click ran; "" for none
};

// What the timer feeds the window shown for the row.
struct Feed {
    const Row* row = nullptr;
    bool focused = false;  // the row's control had the focus when the keys came
} g_feed;

// A key message's lParam: a repeat count of one, the scan code, and the
// previous state (bit 30) and transition state (bit 31).
LPARAM KeyFlags(WORD vk, bool wasDown, bool release) {
    DWORD flags = 1 | MapVirtualKeyW(vk, MAPVK_VK_TO_VSC) << 16;
    if (wasDown) flags |= 1u << 30;
    if (release) flags |= 1u << 31;
    return LPARAM(flags);
}

// A fresh press, or a key held down since before the window came (only its
// repeats reach it), and the release.
void PostKey(HWND to, Keys keys) {
    const bool enter = keys == Keys::Enter || keys == Keys::HeldEnter;
    const WORD vk = enter ? VK_RETURN : VK_ESCAPE;
    const WPARAM character = enter ? L'\r' : 0x1B;
    const bool held = keys == Keys::HeldEnter;
    for (int i = 0; i < (held ? 5 : 1); ++i) {
        PostMessageW(to, WM_KEYDOWN, vk, KeyFlags(vk, held, false));
        PostMessageW(to, WM_CHAR, character, KeyFlags(vk, held, false));
    }
    PostMessageW(to, WM_KEYUP, vk, KeyFlags(vk, true, true));
}

BOOL CALLBACK FindShownForm(HWND hwnd, LPARAM found) {
    wchar_t cls[32] = {};
    GetClassNameW(hwnd, cls, 32);
    if (!IsWindowVisible(hwnd) || lstrcmpW(cls, kFormClass) != 0) return TRUE;
    *reinterpret_cast<HWND*>(found) = hwnd;
    return FALSE;
}

// Runs from the modal loop of the window shown for the row.
void CALLBACK FeedKeys(HWND, UINT, UINT_PTR timer, DWORD) {
    KillTimer(nullptr, timer);
    HWND window = nullptr;
    EnumThreadWindows(GetCurrentThreadId(), FindShownForm, reinterpret_cast<LPARAM>(&window));
    if (!window) return;  // the row fails on g_feed.focused; the loop would wait for ever
    const std::wstring focus = g_feed.row->focus;
    const std::vector<HWND> edits = ChildrenOfClass(window, L"Edit");
    const HWND target = focus.empty() ? (edits.empty() ? nullptr : edits.front()) : ChildWithText(window, focus);
    if (target) SetFocus(target);
    g_feed.focused = target && GetFocus() == target;
    if (g_feed.focused) PostKey(target, g_feed.row->keys);
    PostMessageW(window, WM_CLOSE, 0, 0);
}

std::vector<std::wstring> ClicksOf(const std::optional<ui::DlgButton>& closedBy) {
    if (!closedBy) return {};
    switch (*closedBy) {
        case ui::DlgButton::Ok: return {L"OK"};
        case ui::DlgButton::Abort: return {L"中止(&A)"};
        case ui::DlgButton::Yes: return {L"はい(&Y)"};
        case ui::DlgButton::No: return {L"いいえ(&N)"};
    }
    return {L"(a button out of range)"};
}

// The clicks that ran while the row's keys were handled.
std::vector<std::wstring> ClicksOf(const Row& row) {
    g_feed = {&row};
    const UINT_PTR timer = SetTimer(nullptr, 0, 0, FeedKeys);
    std::vector<std::wstring> clicks;
    using ui::DlgButton;
    switch (row.window) {
        case Window::Buttons:
        case Window::EditOkCancel: {
            Probe probe(row.window, clicks);
            probe.ShowModal();
            break;
        }
        case Window::InformationOk:
            clicks = ClicksOf(ui::MessageDlg(L"情報のテキスト", ui::DlgType::Information, {DlgButton::Ok}));
            break;
        case Window::InformationAbort:
            clicks = ClicksOf(ui::MessageDlg(L"情報のテキスト", ui::DlgType::Information, {DlgButton::Abort}));
            break;
        case Window::ConfirmYesNo:
            clicks =
                ClicksOf(ui::MessageDlg(L"確認のテキスト", ui::DlgType::Confirmation, {DlgButton::Yes, DlgButton::No}));
            break;
    }
    KillTimer(nullptr, timer);
    ui::App().ProcessMessages();  // what was posted to a window that has closed
    return clicks;
}

TEST(FormKeys, EnterEscAndHeldKeys) {
    ui::App().Initialize({kFormClass, L"FormKeysTestImage"});
    const Row rows[] = {
        // Enter clicks the focused button; a held Enter and Esc click nothing
        // where no button is marked.
        {"Enter on the first button", Window::Buttons, L"First", Keys::Enter, L"First"},
        {"Enter on the second button", Window::Buttons, L"Second", Keys::Enter, L"Second"},
        {"held Enter on a button", Window::Buttons, L"First", Keys::HeldEnter, L""},
        {"Esc with no cancel button", Window::Buttons, L"Second", Keys::Esc, L""},
        // Away from the buttons Enter clicks the default one; Esc clicks the
        // cancel button wherever the focus is.
        {"Enter in the edit box clicks the default button", Window::EditOkCancel, L"", Keys::Enter, L"OK"},
        {"held Enter in the edit box", Window::EditOkCancel, L"", Keys::HeldEnter, L""},
        {"Enter on the cancel button", Window::EditOkCancel, L"Cancel", Keys::Enter, L"Cancel"},
        {"Enter on another button than the default", Window::EditOkCancel, L"Help", Keys::Enter, L"Help"},
        {"Esc in the edit box", Window::EditOkCancel, L"", Keys::Esc, L"Cancel"},
        {"Esc on another button", Window::EditOkCancel, L"Help", Keys::Esc, L"Cancel"},
        // The message boxes.
        {"Enter on OK", Window::InformationOk, L"OK", Keys::Enter, L"OK"},
        {"Esc where OK is the only button", Window::InformationOk, L"OK", Keys::Esc, L"OK"},
        {"held Enter on OK", Window::InformationOk, L"OK", Keys::HeldEnter, L""},
        {"Enter on the only button 中止", Window::InformationAbort, L"中止(&A)", Keys::Enter, L""},
        {"Esc where 中止 is the only button", Window::InformationAbort, L"中止(&A)", Keys::Esc, L""},
        {"Enter on はい", Window::ConfirmYesNo, L"はい(&Y)", Keys::Enter, L"はい(&Y)"},
        {"Enter on いいえ", Window::ConfirmYesNo, L"いいえ(&N)", Keys::Enter, L"いいえ(&N)"},
        {"held Enter on はい", Window::ConfirmYesNo, L"はい(&Y)", Keys::HeldEnter, L""},
        {"Esc on はい answers いいえ", Window::ConfirmYesNo, L"はい(&Y)", Keys::Esc, L"いいえ(&N)"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const std::vector<std::wstring> clicks = ClicksOf(row);
        EXPECT_TRUE(g_feed.focused) << "the keys never came: the row's control could not take the focus";
        const std::wstring expected = row.clicked;
        EXPECT_EQ(clicks, expected.empty() ? std::vector<std::wstring>{} : std::vector<std::wstring>{expected});
    }
}

}  // namespace

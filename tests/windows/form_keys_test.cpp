// The keyboard rules of the program's windows, in-process: a window is shown
// modally, and from inside its message loop the messages that a key press
// makes are posted to the focused control (WM_KEYDOWN, for Enter and Esc
// WM_CHAR as TranslateMessage makes it, WM_KEYUP; a held key repeats the
// key-down with bit 30, the previous state, set). Backspace gets no WM_CHAR
// of ours: the loop's own TranslateMessage makes it for a key the form passes
// on. An accelerator is the WM_SYSCHAR that Alt and the letter make. The loop
// dispatches them in that order through the form's own key handling; a timer,
// which comes only once no posted message waits, then notes where the focus
// is and closes the window. When the window has closed, the keys have all
// been handled: the buttons whose clicks ran and the list's actions are the
// whole answer, with no waiting.
#include <windows.h>

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "base/exception.h"
#include "os/unicode.h"
#include "tests/windows/support/ui.h"
#include "ui/app.h"
#include "ui/form.h"
#include "ui/message_dlg.h"

namespace {

using testsupport::ButtonsDrawnAsDefault;
using testsupport::TextOf;

const wchar_t kFormClass[] = L"FormKeysTestForm";

// The windows of the table: two forms made here, with the pieces the
// program's windows are made of, and three message boxes.
enum class Window {
    Buttons,           // buttons only, none marked default or cancel (the update window, the folder dialog)
    Chooser,           // an edit box, OK marked default, Cancel as the cancel button, Help, a folder list
                       // that opens its items and goes up on Backspace, a drive list (the chooser)
    InformationOk,     // MessageDlg with OK
    InformationAbort,  // MessageDlg with only 中止(&A)
    ConfirmYesNo,      // MessageDlg with はい(&Y) and いいえ(&N)
};

// What the folder list of the chooser's probe reports, beside the buttons' captions.
const wchar_t kOpened[] = L"(folder opened)";
const wchar_t kWentUp[] = L"(went up)";

// The controls the table names, by their IDs: a button by its caption, the
// others by their class in brackets. The probes' IDs are apart from the
// message boxes' (ui/message_dlg.h), so that a name finds one control.
struct Named {
    const wchar_t* name;
    int id;
};
constexpr int kEdit = 200, kFolders = 201, kDrives = 202, kFolderLabel = 203, kDriveLabel = 204;
// The buttons of the two probes, apart too.
constexpr int kFirstButton = 210, kChooserButton = 220;
const Named kNamed[] = {
    {L"[Edit]", kEdit},
    {L"[ListBox]", kFolders},
    {L"[ComboBox]", kDrives},
    {L"First", kFirstButton},
    {L"Second", kFirstButton + 1},
    {L"OK", kChooserButton},
    {L"Cancel", kChooserButton + 1},
    {L"Help", kChooserButton + 2},
    {ui::DefOf(ui::DlgButton::Ok).caption, ui::DefOf(ui::DlgButton::Ok).id},
    {ui::DefOf(ui::DlgButton::Abort).caption, ui::DefOf(ui::DlgButton::Abort).id},
    {ui::DefOf(ui::DlgButton::Yes).caption, ui::DefOf(ui::DlgButton::Yes).id},
    {ui::DefOf(ui::DlgButton::No).caption, ui::DefOf(ui::DlgButton::No).id},
};

class Probe final : public ui::Form {
public:
    Probe(Window window, std::vector<std::wstring>& events) {
        CreateFrame(L"keys", ui::Border::Dialog);
        SetClientSize(400, 200);
        int order = 0, left = 8, id = kFirstButton;
        const auto add = [&](const wchar_t* caption) {
            ui::Button* button = AddButton(id++, RECT{left, 60, left + 90, 86}, caption, order++,
                                           [&events, caption] { events.push_back(caption); });
            left += 100;
            return button;
        };
        if (window == Window::Buttons) {
            add(L"First");
            add(L"Second");
            return;
        }
        id = kChooserButton;
        AddEdit(kEdit, RECT{8, 8, 300, 30}, L"text", order++);
        SetDefaultButton(add(L"OK"));
        cancelButton_ = add(L"Cancel");
        add(L"Help");

        ui::Label* folderLabel = AddLabel(kFolderLabel, 8, 96, L"フォルダ(&D):");
        folderLabel->SetFocusControl(folders_ = AddListBox(kFolders, RECT{8, 112, 190, 190}, order++));
        for (const wchar_t* name : {L"C:\\", L"Games"}) folders_->Add(name);
        folders_->SetSelected(1);
        folders_->onOpen = [&events] { events.push_back(kOpened); };
        folders_->onBackspace = [&events] { events.push_back(kWentUp); };
        ui::Label* driveLabel = AddLabel(kDriveLabel, 200, 96, L"ドライブ(&R):");
        driveLabel->SetFocusControl(AddComboBox(kDrives, RECT{200, 112, 390, 212}, order++));
    }

private:
    ui::ListBox* folders_ = nullptr;
};

enum class Keys { Enter, HeldEnter, Esc, Backspace, HeldBackspace, AltD, AltR };

// The control of `window` that the table names so; null for none.
HWND Find(HWND window, const std::wstring& name) {
    for (const Named& n : kNamed) {
        if (n.name != name) continue;
        if (const HWND control = GetDlgItem(window, n.id)) return control;
    }
    return nullptr;
}

// The table's name for a control.
std::wstring NameOf(HWND control) {
    if (!control) return L"(none)";
    const HWND window = GetParent(control);
    for (const Named& n : kNamed) {
        if (GetDlgCtrlID(control) == n.id && GetDlgItem(window, n.id) == control) return n.name;
    }
    return L"(a control the table does not name: " + TextOf(control) + L")";
}

struct Row {
    const char* what;
    Window window;
    const wchar_t* focus;  // the control (see Find) that has the focus when the keys come
    Keys keys;
    std::vector<std::wstring> events;  // the buttons whose clicks ran, and the folder list's actions
    // Where the keys leave things, for the rows that say (null: not looked at):
    const wchar_t* focusAfter = nullptr;  // the control with the focus
    const wchar_t* drawnAfter = nullptr;  // the button drawn as the one Enter clicks; "" for none
    const wchar_t* editAfter = nullptr;   // the edit box's text
};

// What the timers feed the window shown for the row, and what they see.
struct Feed {
    const Row* row = nullptr;
    HWND window = nullptr;
    UINT_PTR lookTimer = 0;
    bool focused = false;  // the row's control had the focus when the keys came
    bool looked = false;   // the keys had all been handled, and the window was looked at
    std::wstring focusAfter;
    std::wstring drawnAfter;  // the captions, one after the other
    std::wstring editAfter;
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
// repeats reach it), and the release; or an accelerator.
void PostKey(HWND to, Keys keys) {
    if (keys == Keys::AltD || keys == Keys::AltR) {
        const wchar_t letter = keys == Keys::AltD ? L'd' : L'r';
        PostMessageW(to, WM_SYSCHAR, letter, 1 << 29);  // bit 29: Alt is down
        return;
    }
    const bool enter = keys == Keys::Enter || keys == Keys::HeldEnter;
    const bool backspace = keys == Keys::Backspace || keys == Keys::HeldBackspace;
    const WORD vk = enter ? VK_RETURN : backspace ? VK_BACK : VK_ESCAPE;
    const WPARAM character = enter ? L'\r' : 0x1B;
    const bool held = keys == Keys::HeldEnter || keys == Keys::HeldBackspace;
    for (int i = 0; i < (held ? 5 : 1); ++i) {
        PostMessageW(to, WM_KEYDOWN, vk, KeyFlags(vk, held, false));
        if (!backspace) PostMessageW(to, WM_CHAR, character, KeyFlags(vk, held, false));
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

// Runs once the keys have been handled, unless a key closed the window.
void CALLBACK LookAndClose(HWND, UINT, UINT_PTR timer, DWORD) {
    KillTimer(nullptr, timer);
    g_feed.lookTimer = 0;
    g_feed.looked = true;
    g_feed.focusAfter = NameOf(GetFocus());
    for (HWND button : ButtonsDrawnAsDefault(g_feed.window)) g_feed.drawnAfter += NameOf(button);
    if (const HWND edit = GetDlgItem(g_feed.window, kEdit)) g_feed.editAfter = TextOf(edit);
    PostMessageW(g_feed.window, WM_CLOSE, 0, 0);
}

// Runs from the modal loop of the window shown for the row.
void CALLBACK FeedKeys(HWND, UINT, UINT_PTR timer, DWORD) {
    KillTimer(nullptr, timer);
    HWND window = nullptr;
    EnumThreadWindows(GetCurrentThreadId(), FindShownForm, reinterpret_cast<LPARAM>(&window));
    if (!window) return;  // the row fails on g_feed.focused; the loop would wait for ever
    g_feed.window = window;
    const HWND target = Find(window, g_feed.row->focus);
    if (target) SetFocus(target);
    g_feed.focused = target && GetFocus() == target;
    if (!g_feed.focused) {
        PostMessageW(window, WM_CLOSE, 0, 0);
        return;
    }
    // The caret at the end of the edit box's text, where Backspace takes a letter.
    if (GetDlgItem(window, kEdit) == target) SendMessageW(target, EM_SETSEL, 4, 4);
    PostKey(target, g_feed.row->keys);
    g_feed.lookTimer = SetTimer(nullptr, 0, 0, LookAndClose);
}

std::vector<std::wstring> ClicksOf(const std::optional<ui::DlgButton>& closedBy) {
    if (!closedBy) return {};
    switch (*closedBy) {
        case ui::DlgButton::Ok:
        case ui::DlgButton::Abort:
        case ui::DlgButton::Yes:
        case ui::DlgButton::No: return {ui::DefOf(*closedBy).caption};
    }
    return {L"(a button out of range)"};
}

// What ran while the row's keys were handled.
std::vector<std::wstring> EventsOf(const Row& row) {
    g_feed = Feed{};
    g_feed.row = &row;
    const UINT_PTR timer = SetTimer(nullptr, 0, 0, FeedKeys);
    std::vector<std::wstring> events;
    using ui::DlgButton;
    switch (row.window) {
        case Window::Buttons:
        case Window::Chooser: {
            Probe probe(row.window, events);
            probe.ShowModal();
            break;
        }
        case Window::InformationOk:
            events = ClicksOf(ui::MessageDlg(L"情報のテキスト", ui::DlgType::Information, {DlgButton::Ok}));
            break;
        case Window::InformationAbort:
            events = ClicksOf(ui::MessageDlg(L"情報のテキスト", ui::DlgType::Information, {DlgButton::Abort}));
            break;
        case Window::ConfirmYesNo:
            events =
                ClicksOf(ui::MessageDlg(L"確認のテキスト", ui::DlgType::Confirmation, {DlgButton::Yes, DlgButton::No}));
            break;
    }
    KillTimer(nullptr, timer);
    if (g_feed.lookTimer) KillTimer(nullptr, g_feed.lookTimer);  // a key closed the window
    ui::App().ProcessMessages();                                 // what was posted to a window that has closed
    return events;
}

TEST(FormKeys, EnterEscBackspaceAcceleratorsAndHeldKeys) {
    ui::App().Initialize({kFormClass, L"FormKeysTestImage"});
    const std::vector<std::wstring> none;
    const std::vector<std::wstring> upFiveTimes(5, kWentUp);
    const Row rows[] = {
        // Enter clicks the focused button; a held Enter and Esc click nothing
        // where no button is marked.
        {"Enter on the first button", Window::Buttons, L"First", Keys::Enter, {L"First"}},
        {"Enter on the second button", Window::Buttons, L"Second", Keys::Enter, {L"Second"}},
        {"held Enter on a button", Window::Buttons, L"First", Keys::HeldEnter, none},
        {"Esc with no cancel button", Window::Buttons, L"Second", Keys::Esc, none},
        {"Backspace on a button", Window::Buttons, L"First", Keys::Backspace, none, L"First", L"First"},
        // Away from the buttons and the folder list Enter clicks the default
        // one; Esc clicks the cancel button wherever the focus is.
        {"Enter in the edit box clicks the default button", Window::Chooser, L"[Edit]", Keys::Enter, {L"OK"}},
        {"held Enter in the edit box", Window::Chooser, L"[Edit]", Keys::HeldEnter, none},
        {"Enter on the drive list clicks the default button", Window::Chooser, L"[ComboBox]", Keys::Enter, {L"OK"}},
        {"Enter on the cancel button", Window::Chooser, L"Cancel", Keys::Enter, {L"Cancel"}},
        {"Enter on another button than the default", Window::Chooser, L"Help", Keys::Enter, {L"Help"}},
        {"Esc in the edit box", Window::Chooser, L"[Edit]", Keys::Esc, {L"Cancel"}},
        {"Esc on another button", Window::Chooser, L"Help", Keys::Esc, {L"Cancel"}},
        {"Esc on the folder list", Window::Chooser, L"[ListBox]", Keys::Esc, {L"Cancel"}},
        // The folder list takes Enter, and no button is drawn as the one Enter
        // clicks while it has the focus; a held Enter opens nothing there
        // either. Backspace goes up, also repeated; in the edit box it edits.
        {"Enter on the folder list opens its item",
         Window::Chooser,
         L"[ListBox]",
         Keys::Enter,
         {kOpened},
         L"[ListBox]",
         L""},
        {"held Enter on the folder list", Window::Chooser, L"[ListBox]", Keys::HeldEnter, none, L"[ListBox]", L""},
        {"Backspace on the folder list goes up",
         Window::Chooser,
         L"[ListBox]",
         Keys::Backspace,
         {kWentUp},
         L"[ListBox]",
         L"",
         L"text"},
        {"held Backspace on the folder list goes on up", Window::Chooser, L"[ListBox]", Keys::HeldBackspace,
         upFiveTimes},
        {"Backspace in the edit box edits its text", Window::Chooser, L"[Edit]", Keys::Backspace, none, L"[Edit]",
         L"OK", L"tex"},
        {"Backspace on a button of the chooser", Window::Chooser, L"OK", Keys::Backspace, none, L"OK", L"OK", L"text"},
        // A label's accelerator reaches the control it names, and the drawn
        // default button follows.
        {"Alt+R reaches the drive list", Window::Chooser, L"[ListBox]", Keys::AltR, none, L"[ComboBox]", L"OK"},
        {"Alt+D reaches the folder list", Window::Chooser, L"Help", Keys::AltD, none, L"[ListBox]", L""},
        {"Alt+D from the edit box", Window::Chooser, L"[Edit]", Keys::AltD, none, L"[ListBox]", L""},
        // The message boxes.
        {"Enter on OK", Window::InformationOk, L"OK", Keys::Enter, {L"OK"}},
        {"Esc where OK is the only button", Window::InformationOk, L"OK", Keys::Esc, {L"OK"}},
        {"held Enter on OK", Window::InformationOk, L"OK", Keys::HeldEnter, none},
        {"Enter on the only button 中止", Window::InformationAbort, L"中止(&A)", Keys::Enter, none},
        {"Esc where 中止 is the only button", Window::InformationAbort, L"中止(&A)", Keys::Esc, none},
        {"Enter on はい", Window::ConfirmYesNo, L"はい(&Y)", Keys::Enter, {L"はい(&Y)"}},
        {"Enter on いいえ", Window::ConfirmYesNo, L"いいえ(&N)", Keys::Enter, {L"いいえ(&N)"}},
        {"held Enter on はい", Window::ConfirmYesNo, L"はい(&Y)", Keys::HeldEnter, none},
        {"Esc on はい answers いいえ", Window::ConfirmYesNo, L"はい(&Y)", Keys::Esc, {L"いいえ(&N)"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        std::vector<std::wstring> events;
        try {
            events = EventsOf(row);
        } catch (const base::Exception& e) {
            ADD_FAILURE() << e.what() << " (system error " << e.systemError() << ")";
            continue;
        }
        EXPECT_TRUE(g_feed.focused) << "the keys never came: the row's control could not take the focus";
        EXPECT_EQ(events, row.events);
        if (!row.focusAfter && !row.drawnAfter && !row.editAfter) continue;
        ASSERT_TRUE(g_feed.looked) << "a key closed the window";
        if (row.focusAfter) {
            EXPECT_EQ(g_feed.focusAfter, row.focusAfter) << "the focus";
        }
        if (row.drawnAfter) {
            EXPECT_EQ(g_feed.drawnAfter, row.drawnAfter) << "the button drawn as the one Enter clicks";
        }
        if (row.editAfter) {
            EXPECT_EQ(g_feed.editAfter, row.editAfter) << "the edit box";
        }
    }
}

}  // namespace

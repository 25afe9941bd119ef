// SETUP.EXE end to end, driven from outside like a user: windows, texts,
// clicks, the files and the registry afterwards, and the exit code.
//
//   setup_e2e_test SETUP_EXE CARRIED_EXE [CHECKED_SETUP_EXE OLD_EXE]
//
// CARRIED_EXE is the executable SETUP.EXE carries: what the game executable
// must become. CHECKED_SETUP_EXE is a SETUP.EXE made with paypack -s
// --replaces OLD_EXE (the update's checks and error lines are tested with
// it); beside it, unreadable\ holds a game executable that opens but cannot
// be read. All are host paths as CTest gives them.
#include <gtest/gtest.h>
#include <oleacc.h>

#include <set>

#include "install/chooser.h"
#include "install/folder_dialog.h"
#include "os/unicode.h"
#include "payload/update/errors.h"
#include "product/names.h"
#include "shell/update_window.h"
#include "tests/windows/support/process.h"
#include "tests/windows/support/registry.h"
#include "tests/windows/support/setup_exe.h"
#include "tests/windows/support/ui.h"

namespace e2e {
namespace {

using namespace testsupport;

// The windows by their captions, their controls by their IDs: both from
// their layout tables, which are made as the program starts (so read from
// functions, not into other globals).
std::wstring UpdateCaption() { return shell::UpdateWindow::kLayout.caption; }
std::wstring DialogCaption() { return install::FolderDialog::kLayout.caption; }
const std::wstring kChooserCaption = install::kChooserLayout.caption;
const std::wstring kDone = L"アップデート完了しました";  // the completion message
const std::vector<unsigned char> kOldGame = {'o', 'l', 'd', ' ', 'g', 'a', 'm', 'e'};
const std::wstring kGame = product::kGameExecutable<wchar_t>.text;
const std::wstring kMarker = product::kMarkerFile<wchar_t>.text;
const std::wstring kTemporary = product::kTemporaryFile<wchar_t>.text;
const std::wstring kPointAtTheGame = L"[アップデート先変更] で、アップデートするゲームのフォルダを設定してください。";

std::wstring CannotCreate(const std::wstring& target) { return L"ファイル " + target + L" を作成できません."; }

// A drive letter that names no drive in this prefix.
std::wstring UnusedDriveLetter() {
    const DWORD drives = GetLogicalDrives();
    for (wchar_t letter = L'Y'; letter > L'D'; --letter) {
        if (!(drives & (1u << (letter - L'A')))) return std::wstring(1, letter);
    }
    return L"?";
}

std::wstring g_setup, g_carried;
std::wstring g_checkedSetup, g_oldGame;  // empty when not given

// The window, which must come, and its controls.
struct UpdateWindow {
    using Table = shell::UpdateWindow;
    HWND hwnd = nullptr, image = nullptr, start = nullptr, exit = nullptr, change = nullptr;
    explicit UpdateWindow(DWORD pid)
        : hwnd(TheWindow(pid, UpdateCaption())),
          image(ControlOf(hwnd, Table::kLayout, &Table::banner)),
          start(ControlOf(hwnd, Table::kLayout, &Table::startButton)),
          exit(ControlOf(hwnd, Table::kLayout, &Table::exitButton)),
          change(ControlOf(hwnd, Table::kLayout, &Table::changeFolderButton)) {}
};

struct FolderDialog {
    using Table = install::FolderDialog;
    HWND hwnd = nullptr, search = nullptr, manual = nullptr, exit = nullptr;
    explicit FolderDialog(DWORD pid)
        : hwnd(TheWindow(pid, DialogCaption())),
          search(ControlOf(hwnd, Table::kLayout, &Table::searchButton)),
          manual(ControlOf(hwnd, Table::kLayout, &Table::manualButton)),
          exit(ControlOf(hwnd, Table::kLayout, &Table::exitButton)) {}
};

// The information box: its text, and the captions of the buttons it shows.
struct InfoDialog {
    HWND hwnd = nullptr;
    std::wstring text;
    std::vector<std::wstring> buttons;
    explicit InfoDialog(DWORD pid)
        : hwnd(TheWindow(pid, ui::kInformationCaption)), text(TextOf(ControlOf(hwnd, ui::kDlgTextId, L"text"))) {
        for (HWND h : Children(hwnd)) {
            if (ClassOf(h) == L"Button") buttons.push_back(TextOf(h));
        }
    }
    HWND Ok() const { return ButtonOf(hwnd, ui::DlgButton::Ok); }
};
const std::vector<std::wstring> kOkAlone = {ui::DefOf(ui::DlgButton::Ok).caption};

// The first control has the focus when the window opens, and Tab walks the
// others in order and comes back to it.
void ExpectTabOrder(HWND window, std::initializer_list<HWND> order) {
    const std::vector<HWND> controls(order);
    ASSERT_TRUE(WaitUntil([&] { return FocusOf(window) == controls.front(); })) << "first focus";
    for (std::size_t i = 1; i <= controls.size(); ++i) {
        PressKey(FocusOf(window), VK_TAB);
        const HWND next = controls[i % controls.size()];
        EXPECT_TRUE(WaitUntil([&] { return FocusOf(window) == next; })) << "tab order, step " << i;
    }
}

std::string Show(const RECT& r) {
    return "(" + std::to_string(r.left) + "," + std::to_string(r.top) + ")-(" + std::to_string(r.right) + "," +
           std::to_string(r.bottom) + ")";
}

// Every control of a window made from its layout table, read from outside at
// 96 dpi: a button's or a label's text is the table's caption, its place the
// table's (a label's corner: it takes the size of its text), and it lies
// inside the client area. (A picture's text is what screen readers say.)
template <class F>
void ExpectAsItsTable(HWND window, const ui::FormDef<F>& table) {
    const RECT client = ClientRectOf(window);
    for (const ui::ControlDef<F>& c : table.controls) {
        const HWND h = ControlOf(window, table, c.member);
        const std::string name = "「" + os::Narrow(c.caption) + "」 (ID " + std::to_string(c.id) + ")";
        if (!std::holds_alternative<ui::Image * F::*>(c.member)) {
            EXPECT_TRUE(TextOf(h) == c.caption) << name << " reads 「" << os::Narrow(TextOf(h)) << "」";
        }
        const RECT r = RectInParent(h);
        const bool label = std::holds_alternative<ui::Label * F::*>(c.member);
        const RECT expected{c.left, c.top, label ? r.right : c.left + c.width, label ? r.bottom : c.top + c.height};
        EXPECT_TRUE(r.left == expected.left && r.top == expected.top && r.right == expected.right &&
                    r.bottom == expected.bottom)
            << name << ": " << Show(r) << ", the table " << Show(expected);
        EXPECT_TRUE(r.right <= client.right && r.bottom <= client.bottom) << name << " overruns the client area";
    }
}

// Where a window of the given outer size sits when centred, for the screens
// the tests run on: the values worked out by hand from the centring rule,
// truncating toward zero.
struct Placement {
    int screenW, screenH, outerW, outerH, left, top;
};
const Placement kPlacements[] = {
    {1024, 768, 538, 291, 243, 238},
    {535, 400, 538, 291, -1, 54},
    {800, 600, 538, 291, 131, 154},
};

// Another frame (Wine 10's) gives another outer size: the centring rule then.
POINT ExpectedPlacement(int outerW, int outerH) {
    const int w = GetSystemMetrics(SM_CXSCREEN), h = GetSystemMetrics(SM_CYSCREEN);
    for (const Placement& p : kPlacements) {
        if (p.screenW == w && p.screenH == h && p.outerW == outerW && p.outerH == outerH) return POINT{p.left, p.top};
    }
    return POINT{(w - outerW) / 2, (h - outerH) / 2};
}

class SetupE2E : public ::testing::Test {
protected:
    void SetUp() override {
        DeleteRecord();
        WriteFileBytes(game / kGame, kOldGame);
        WriteFileBytes(game / kMarker, {'m'});
    }
    void TearDown() override {
        DeleteRecord();
        DeleteFileW((game / kMarker).c_str());
    }

    static std::wstring Exe() { return g_setup; }

    // The start button, the completion message confirmed, the program ended.
    static void UpdateToTheEnd(const ChildProcess& p, const UpdateWindow& w) {
        Click(w.start);
        ConfirmCompletion(p);
    }
    // The completion message confirmed, the program ended.
    static void ConfirmCompletion(const ChildProcess& p) {
        InfoDialog info(p.Id());
        EXPECT_EQ(info.text, kDone);
        Click(info.Ok());
        EXPECT_EQ(p.WaitForExit(), 0u);
    }
    static Bytes Payload() { return g_carried.empty() ? CarriedGame(g_setup) : ReadFileBytes(g_carried); }
    // The error box after an update that wrote nothing: its text; dismissed,
    // the buttons usable again and the focus on `focus`.
    static std::wstring RefusedUpdateText(const ChildProcess& p, const UpdateWindow& w, HWND focus) {
        const MessageBoxView box = WaitForMessageBox(p.Id());
        if (!box.hwnd) return L"(no error box)";
        EXPECT_EQ(box.caption, L"Setup");
        EXPECT_EQ(WaitForIconHue(box.hwnd), IconHue::Red);
        EXPECT_FALSE(IsWindowEnabled(w.hwnd)) << "the box disables the program's windows";
        Click(box.Ok());
        EXPECT_TRUE(WaitUntil([&] { return IsWindowEnabled(w.start) != FALSE; })) << "buttons usable";
        EXPECT_TRUE(IsWindowEnabled(w.change));
        EXPECT_TRUE(IsWindowEnabled(w.exit));
        EXPECT_TRUE(WaitUntil([&] { return FocusOf(w.hwnd) == focus; })) << "the focus on the button that helps";
        EXPECT_TRUE(WaitDrawnAsDefault(w.hwnd, focus)) << "and drawn as the one Enter clicks";
        EXPECT_FALSE(WaitForWindow(p.Id(), ui::kInformationCaption, 500ms)) << "no completion message";
        return box.text;
    }

    ScratchFolder game;
};

TEST_F(SetupE2E, UpdateWindowLayoutFocusAndTabOrder) {
    SetRecord(game.Path() + L"\\");
    ChildProcess p = StartIdle(Exe());
    UpdateWindow w(p.Id());

    // The client area at 96 dpi; in Wine's own frame the window is 538 x 291.
    const RECT client = ClientRectOf(w.hwnd);
    EXPECT_EQ(client.right, 530);
    EXPECT_EQ(client.bottom, 264);
    const RECT outer = WindowRectOf(w.hwnd);
    const POINT at = ExpectedPlacement(outer.right - outer.left, outer.bottom - outer.top);
    EXPECT_EQ(outer.left, at.x);
    EXPECT_EQ(outer.top, at.y);
    const LONG style = GetWindowLongW(w.hwnd, GWL_STYLE);
    for (LONG bit : {WS_THICKFRAME, WS_SYSMENU, WS_MINIMIZEBOX, WS_MAXIMIZEBOX}) EXPECT_TRUE(style & bit) << bit;

    ExpectAsItsTable(w.hwnd, shell::UpdateWindow::kLayout);
    for (HWND b : {w.start, w.exit, w.change}) EXPECT_TRUE(IsWindowEnabled(b));

    // Focus starts on the start button; Tab runs start, exit, change. What
    // Enter and Esc do there: the keyboard tests below.
    ExpectTabOrder(w.hwnd, {w.start, w.exit, w.change});

    Click(w.exit);
    EXPECT_EQ(p.WaitForExit(), 0u);
}

TEST_F(SetupE2E, BannerGradientAndText) {
    SetRecord(game.Path() + L"\\");
    ChildProcess p = StartIdle(Exe());
    UpdateWindow w(p.Id());
    ASSERT_TRUE(WaitUntil([&] { return Snapshot(w.image).At(505, 0) == RGB(0, 0, 255); })) << "banner not painted";
    const Snapshot shot(w.image);
    ASSERT_EQ(shot.Width(), 512);
    ASSERT_EQ(shot.Height(), 193);

    // Blue by row, ((193 - i) * 255) / 193, in a column right of every line.
    const int kBlue[] = {255, 253, 252};
    for (int i = 0; i < 3; ++i) EXPECT_EQ(shot.At(505, i), RGB(0, 0, kBlue[i])) << "row " << i;
    EXPECT_EQ(shot.At(505, 96), RGB(0, 0, 128));
    EXPECT_EQ(shot.At(505, 97), RGB(0, 0, 126));
    EXPECT_EQ(shot.At(505, 191), RGB(0, 0, 2));
    EXPECT_EQ(shot.At(505, 192), RGB(0, 0, 1));
    for (int i = 0; i < 193; ++i) {
        EXPECT_EQ(shot.At(505, i), RGB(0, 0, ((193 - i) * 255) / 193)) << "row " << i;
        EXPECT_EQ(shot.At(0, i), shot.At(511, i)) << "row " << i << " is one colour across";
    }

    // White text on each line's 16 rows from x = 10; none between the lines.
    auto whiteIn = [&](int top, int bottom, int left) {
        int n = 0;
        for (int y = top; y < bottom; ++y) {
            for (int x = left; x < 500; ++x) n += shot.At(x, y) == RGB(255, 255, 255);
        }
        return n;
    };
    for (int y : {10, 30, 70, 110, 150, 170}) {
        EXPECT_GT(whiteIn(y, y + 16, 10), 50) << "line at y = " << y;
        EXPECT_EQ(whiteIn(y, y + 16, 0) - whiteIn(y, y + 16, 10), 0) << "nothing left of x = 10";
    }
    for (auto [top, bottom] : {std::pair{0, 10}, {50, 70}, {90, 110}, {130, 150}, {190, 193}}) {
        EXPECT_EQ(whiteIn(top, bottom, 0), 0) << "rows " << top << ".." << bottom;
    }
    Click(w.exit);
    EXPECT_EQ(p.WaitForExit(), 0u);
}

// What a screen reader says for a control, asked from outside the process
// as a screen reader asks: the name of its client object through oleacc.
std::wstring AccessibleName(HWND control) {
    IAccessible* object = nullptr;
    if (FAILED(AccessibleObjectFromWindow(control, OBJID_CLIENT, IID_IAccessible, reinterpret_cast<void**>(&object))) ||
        !object) {
        return L"(no accessible object)";
    }
    VARIANT self;
    VariantInit(&self);
    self.vt = VT_I4;
    self.lVal = CHILDID_SELF;
    BSTR name = nullptr;
    std::wstring text;
    if (object->get_accName(self, &name) == S_OK && name) text.assign(name, SysStringLen(name));
    SysFreeString(name);
    object->Release();
    return text;
}

long AccessibleChildCount(HWND window) {
    IAccessible* object = nullptr;
    if (FAILED(AccessibleObjectFromWindow(window, OBJID_CLIENT, IID_IAccessible, reinterpret_cast<void**>(&object))) ||
        !object) {
        return -1;
    }
    long count = -1;
    if (FAILED(object->get_accChildCount(&count))) count = -1;
    object->Release();
    return count;
}

struct ComApartment {
    ComApartment() { CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED); }
    ~ComApartment() { CoUninitialize(); }
};

// Every control of the update window, the install-folder dialog and the
// directory chooser has a name a screen reader can say; the banner's is its
// six lines, read first.
TEST_F(SetupE2E, ScreenReadersNameEveryControl) {
    const ComApartment com;
    SetRecord(game.Path() + L"\\");
    ChildProcess p = StartIdle(Exe());
    UpdateWindow w(p.Id());
    EXPECT_EQ(AccessibleName(w.image),
              L"『蒼環トルヴェリン』をお買い求めいただき、まことありがとうございます。\r\n"
              L"このたびは、不具合により、お客様各位にご迷惑をおかけいたしました\r\n"
              L"本プログラムは『蒼環トルヴェリン』の不具合を修正するものです。\r\n"
              L"[アップデート開始] ボタンでアップデートを開始します。\r\n"
              L"※アップデート適用後、セーブデータは引き続き利用できますが、\r\n"
              L"　稀に表示の不具合などがみられることがあります。ご了承ください。");
    using Table = shell::UpdateWindow;
    EXPECT_EQ(AccessibleName(w.start), RowOf(Table::kLayout, &Table::startButton).caption);
    EXPECT_EQ(AccessibleName(w.exit), RowOf(Table::kLayout, &Table::exitButton).caption);
    EXPECT_EQ(AccessibleName(w.change), RowOf(Table::kLayout, &Table::changeFolderButton).caption);
    // Screen readers take the children in the window's order: the banner first.
    EXPECT_EQ(AccessibleChildCount(w.hwnd), 4);
    EXPECT_EQ(GetWindow(w.hwnd, GW_CHILD), w.image);

    // The dialog: each label and button by its text (the status line is
    // empty while no search runs).
    Click(w.change);
    FolderDialog d(p.Id());
    int named = 0;
    for (HWND h : Children(d.hwnd)) {
        const std::wstring text = TextOf(h);
        EXPECT_EQ(AccessibleName(h), text) << os::Narrow(ClassOf(h));
        named += !text.empty();
    }
    EXPECT_EQ(named, 8);

    // The chooser: the edit box and the lists by the label before each, as
    // a screen reader names them; the labels and buttons by their text,
    // without the accelerator's "&".
    Click(d.manual);
    const HWND chooser = TheWindow(p.Id(), kChooserCaption);
    // Captions as the table gives them, without the accelerator's "&".
    const auto spoken = [](const wchar_t* caption) {
        std::wstring name;
        for (const wchar_t* c = caption; *c; ++c) {
            if (*c != L'&') name += *c;
        }
        return name;
    };
    const install::ChooserLayout& l = install::kChooserLayout;
    const std::wstring name = spoken(l.nameLabel.caption), tree = spoken(l.treeLabel.caption),
                       files = spoken(l.filesLabel.caption), drives = spoken(l.drivesLabel.caption);
    const struct {
        int id;
        const wchar_t* cls;
        std::wstring name;
    } expected[] = {
        {l.nameLabel.id, L"Static", name},
        {l.edit.id, L"Edit", name},
        {l.treeLabel.id, L"Static", tree},
        {l.tree.id, L"ListBox", tree},
        {l.filesLabel.id, L"Static", files},
        {l.files.id, L"ListBox", files},
        {l.drivesLabel.id, L"Static", drives},
        {l.drives.id, L"ComboBox", drives},
        {l.ok.id, L"Button", spoken(l.ok.caption)},
        {l.cancel.id, L"Button", spoken(l.cancel.caption)},
        {l.help.id, L"Button", spoken(l.help.caption)},
    };
    const std::vector<HWND> controls = Children(chooser);
    ASSERT_EQ(controls.size(), std::size(expected));
    for (std::size_t i = 0; i < controls.size(); ++i) {
        EXPECT_EQ(GetDlgCtrlID(controls[i]), expected[i].id) << "the window's order, " << i;
        EXPECT_EQ(ClassOf(controls[i]), expected[i].cls) << i;
        const std::wstring spoken = AccessibleName(controls[i]);
        // Wine 8's oleacc names a drop-down list by its window text, which
        // is its selection, never by its label: the label before it in the
        // window's order is what Windows and later Wines name it by.
        if (ClassOf(controls[i]) == L"ComboBox" && spoken != expected[i].name) {
            EXPECT_EQ(TextOf(GetWindow(controls[i], GW_HWNDPREV)), l.drivesLabel.caption)
                << "the label before the drive list";
            continue;
        }
        EXPECT_EQ(spoken, expected[i].name) << i << " " << os::Narrow(ClassOf(controls[i]));
    }
    Click(ControlOf(chooser, l.cancel.id, L"button 「" + std::wstring(l.cancel.caption) + L"」"));
    ASSERT_TRUE(WaitHidden(chooser));
    Click(d.exit);
    ASSERT_TRUE(WaitUntil([&] { return !IsWindowVisible(d.hwnd) && IsWindowEnabled(w.hwnd); }));
    Click(w.exit);
    EXPECT_EQ(p.WaitForExit(), 0u);
}

// However the completion message is dismissed, the program ends next with
// exit code 0 and the game executable is the carried one.
TEST_F(SetupE2E, WholeUpdate) {
    enum class Dismiss { ClickOk, Enter, Escape, CloseBox };
    for (Dismiss how : {Dismiss::ClickOk, Dismiss::Enter, Dismiss::Escape, Dismiss::CloseBox}) {
        SCOPED_TRACE(static_cast<int>(how));
        WriteFileBytes(game / kGame, kOldGame);
        SetRecord(game.Path() + L"\\");
        ChildProcess p = StartIdle(Exe());
        UpdateWindow w(p.Id());
        EXPECT_EQ(TaskbarWindows(p.Id()), std::vector<HWND>{w.hwnd}) << "the update window";
        Click(w.start);
        InfoDialog info(p.Id());
        EXPECT_EQ(TaskbarWindows(p.Id()), std::vector<HWND>{w.hwnd}) << "the completion message over it";
        EXPECT_EQ(info.text, kDone);
        EXPECT_EQ(info.buttons, kOkAlone);
        for (HWND b : {w.start, w.exit, w.change}) EXPECT_FALSE(IsWindowEnabled(b));
        const RECT box = WindowRectOf(info.hwnd);
        EXPECT_EQ(box.left, (GetSystemMetrics(SM_CXSCREEN) - (box.right - box.left)) / 2) << "centred";
        switch (how) {
            case Dismiss::ClickOk: Click(info.Ok()); break;
            case Dismiss::Enter: PressKey(FocusOf(info.hwnd), VK_RETURN); break;
            case Dismiss::Escape: PressKey(FocusOf(info.hwnd), VK_ESCAPE); break;
            case Dismiss::CloseBox: CloseFromTitleBar(info.hwnd); break;
        }
        EXPECT_EQ(p.WaitForExit(), 0u);
        EXPECT_EQ(ReadFileBytes(game / kGame), Payload());
    }
}

// A virus scanner or Explorer reading the icon has the game executable open
// with no sharing for half a second once the update has started: the update
// waits it out and completes. (Held for the whole run, it is the game running:
// UpdateChecks.RunningGameIsNamedAndTheStartButtonUpdatesOnceItIsClosed.)
TEST_F(SetupE2E, GameHeldOpenForAMomentAfterTheStartIsStillUpdated) {
    SetRecord(game.Path() + L"\\");
    ChildProcess p = StartIdle(Exe());
    UpdateWindow w(p.Id());
    {
        const os::UniqueFile held(CreateFileW((game / kGame).c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                              FILE_ATTRIBUTE_NORMAL, nullptr));
        ASSERT_TRUE(held) << GetLastError();
        Click(w.start);
        // The buttons go grey as the update starts, before it opens the game.
        ASSERT_TRUE(WaitUntil([&] { return !IsWindowEnabled(w.start); })) << "the update never started";
        Sleep(500);  // the scanner's moment: a hold, not a wait for a result
    }
    ConfirmCompletion(p);
    EXPECT_EQ(ReadFileBytes(game / kGame), Payload());
}

TEST_F(SetupE2E, SecondCopyEndsSilentlyAndFirstCarriesOn) {
    SetRecord(game.Path() + L"\\");
    {
        ChildProcess first = StartIdle(Exe());
        UpdateWindow w(first.Id());
        ChildProcess second = StartIdle(Exe());
        bool secondShowedWindow = false;
        EXPECT_TRUE(WaitUntil([&] {
            secondShowedWindow |= !TopLevelWindows(second.Id(), L"", true).empty();
            return !second.Running();
        }));
        EXPECT_EQ(second.WaitForExit(), 1u);
        EXPECT_FALSE(secondShowedWindow);
        EXPECT_TRUE(IsWindowVisible(w.hwnd));
        EXPECT_TRUE(IsWindowEnabled(w.start));
        Click(w.exit);
        EXPECT_EQ(first.WaitForExit(), 0u);
    }
    // Once the first has ended, the guard is free again.
    ChildProcess again = StartIdle(Exe());
    UpdateWindow w(again.Id());
    CloseFromTitleBar(w.hwnd);
    EXPECT_EQ(again.WaitForExit(), 0u);
}

// Another program holding the guard's name, as a mutex or as an object of
// another kind (which the guard cannot take either): SETUP.EXE ends with exit
// code 1 and shows nothing.
TEST_F(SetupE2E, GuardNameHeldByAnotherProgramEndsSilently) {
    SetRecord(game.Path() + L"\\");
    const struct {
        const char* what;
        HANDLE (*take)();
    } holders[] = {
        {"mutex", [] { return CreateMutexW(nullptr, TRUE, product::kSingleInstanceMutex<wchar_t>.text); }},
        {"event", [] { return CreateEventW(nullptr, TRUE, FALSE, product::kSingleInstanceMutex<wchar_t>.text); }},
    };
    for (const auto& holder : holders) {
        SCOPED_TRACE(holder.what);
        const os::UniqueKernelHandle held(holder.take());
        ASSERT_TRUE(held);
        ChildProcess p(Exe());
        bool shown = false;
        EXPECT_TRUE(WaitUntil([&] {
            shown |= !TopLevelWindows(p.Id(), L"", true).empty();
            return !p.Running();
        }));
        EXPECT_EQ(p.WaitForExit(), 1u);
        EXPECT_FALSE(shown);
    }
}

TEST_F(SetupE2E, NoRecordShowsTheDialogAloneAndExitEndsTheProgram) {
    ChildProcess p = StartIdle(Exe());
    FolderDialog d(p.Id());
    EXPECT_TRUE(TopLevelWindows(p.Id(), UpdateCaption(), true).empty()) << "the dialog comes alone";
    // Its owner, the update window, is hidden: the dialog carries the
    // program's taskbar button itself.
    EXPECT_EQ(TaskbarWindows(p.Id()), std::vector<HWND>{d.hwnd});

    const RECT client = ClientRectOf(d.hwnd);
    EXPECT_EQ(client.right, 418);
    EXPECT_EQ(client.bottom, 175);
    const RECT outer = WindowRectOf(d.hwnd);
    EXPECT_EQ(outer.left, (GetSystemMetrics(SM_CXSCREEN) - (outer.right - outer.left)) / 2);
    EXPECT_EQ(outer.top, (GetSystemMetrics(SM_CYSCREEN) - (outer.bottom - outer.top)) / 2);
    const LONG style = GetWindowLongW(d.hwnd, GWL_STYLE);
    EXPECT_FALSE(style & (WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX));
    EXPECT_TRUE(style & WS_SYSMENU);

    ExpectAsItsTable(d.hwnd, install::FolderDialog::kLayout);
    // Enter on the focused search button would search every fixed drive, Z:
    // (the host) included: the search tests press it in their drive layouts.
    ExpectTabOrder(d.hwnd, {d.search, d.manual, d.exit});

    bool updateWindowShown = false;
    Click(d.exit);
    EXPECT_TRUE(WaitUntil([&] {
        updateWindowShown |= !TopLevelWindows(p.Id(), UpdateCaption(), true).empty();
        return !p.Running();
    }));
    EXPECT_FALSE(updateWindowShown);
    EXPECT_EQ(p.WaitForExit(), 0u);
}

TEST_F(SetupE2E, RecordWrittenWhileTheDialogShowsBringsUpTheWindow) {
    ChildProcess p = StartIdle(Exe());
    FolderDialog d(p.Id());
    SetRecord(game.Path() + L"\\");
    Click(d.exit);
    UpdateWindow w(p.Id());
    EXPECT_FALSE(IsWindowVisible(d.hwnd));
    UpdateToTheEnd(p, w);
    EXPECT_EQ(ReadFileBytes(game / kGame), Payload());
}

// What the start button does with the recorded folder before anything is
// written. The game's folder is updated: the game executable is there, or
// only the marker file (the executable removed by a scanner or the player),
// and then it is created. A folder with neither (the game moved), a missing
// folder and a drive that is gone get nothing; the box says so and points at
// the change of destination, and the buttons come back with the focus on it.
TEST_F(SetupE2E, OnlyTheGamesFolderIsWritten) {
    enum class Folder { Game, MarkerOnly, Neither, Missing, DriveGone };
    const struct {
        const char* what;
        Folder folder;
    } rows[] = {
        {"the game executable and the marker", Folder::Game},
        {"the marker alone", Folder::MarkerOnly},
        {"neither", Folder::Neither},
        {"a missing folder", Folder::Missing},
        {"a drive that is gone", Folder::DriveGone},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        ScratchFolder dir;
        std::wstring recorded = dir.Path() + L"\\";
        switch (row.folder) {
            case Folder::Game:
                WriteFileBytes(dir / kGame, kOldGame);
                WriteFileBytes(dir / kMarker, {'m'});
                break;
            case Folder::MarkerOnly: WriteFileBytes(dir / kMarker, {'m'}); break;
            case Folder::Neither: WriteFileBytes(dir / L"readme.txt", {'r'}); break;
            case Folder::Missing: recorded = dir / L"消えたフォルダ\\"; break;
            case Folder::DriveGone: recorded = UnusedDriveLetter() + L":\\Games\\Torvelin\\"; break;
        }
        const std::set<std::wstring> before = ListFolder(dir.Path());
        SetRecord(recorded);
        ChildProcess p = StartIdle(Exe());
        UpdateWindow w(p.Id());
        Click(w.start);
        if (row.folder == Folder::Game || row.folder == Folder::MarkerOnly) {
            ASSERT_NO_FATAL_FAILURE(ConfirmCompletion(p));
            EXPECT_EQ(ReadFileBytes(dir / kGame), Payload());
            EXPECT_EQ(ListFolder(dir.Path()), (std::set<std::wstring>{kGame, kMarker}));
            EXPECT_EQ(ReadRecord(), recorded);
            continue;
        }
        const std::wstring target = recorded + kGame;
        std::wstring expected;
        if (row.folder == Folder::Neither) {
            expected = L"フォルダ " + recorded + L" には、ゲームがインストールされていません.\n" + kPointAtTheGame;
        } else {
            ASSERT_EQ(GetFileAttributesW(target.c_str()), INVALID_FILE_ATTRIBUTES);
            const DWORD why = GetLastError();
            EXPECT_TRUE(why == ERROR_PATH_NOT_FOUND || why == ERROR_INVALID_DRIVE) << why;
            expected = CannotCreate(target) + L"\n" + SystemMessageLine(why) + L"\n" + kPointAtTheGame;
        }
        EXPECT_EQ(RefusedUpdateText(p, w, w.change), expected);
        EXPECT_EQ(ListFolder(dir.Path()), before) << "nothing written";
        EXPECT_EQ(ReadRecord(), recorded);
        Click(w.exit);
        EXPECT_EQ(p.WaitForExit(), 0u);
    }
}

// A missing folder, the box, then the change of destination (Enter on the
// button that has the focus), the game's folder chosen by hand, and the start
// button: the game there is updated, all in one run of SETUP.EXE.
TEST_F(SetupE2E, MissingFolderThenTheGamesFolderChosenThenUpdatedInOneRun) {
    const std::wstring missing = game / L"missing\\";
    SetRecord(missing);
    ChildProcess p = StartIdle(Exe());
    UpdateWindow w(p.Id());
    Click(w.start);
    const std::wstring text = RefusedUpdateText(p, w, w.change);
    EXPECT_EQ(text.substr(text.rfind(L'\n') + 1), kPointAtTheGame);
    PressKey(w.change, VK_RETURN);
    FolderDialog d(p.Id());
    Click(d.manual);
    const HWND chooser = TheWindow(p.Id(), kChooserCaption);
    const install::ChooserLayout& l = install::kChooserLayout;
    SetText(ControlOf(chooser, l.edit.id, L"edit box"), game.Path());
    Click(ControlOf(chooser, l.ok.id, L"button 「" + std::wstring(l.ok.caption) + L"」"));
    ASSERT_TRUE(WaitHidden(chooser));
    ASSERT_TRUE(WaitUntil([&] { return !IsWindowVisible(d.hwnd) && IsWindowEnabled(w.hwnd); }));
    EXPECT_EQ(ReadRecord(), game.Path() + L"\\");
    UpdateToTheEnd(p, w);
    EXPECT_EQ(ReadFileBytes(game / kGame), Payload());
    EXPECT_FALSE(Exists(missing));
}

// A folder recorded while the change of destination's dialog shows is the
// one the start button updates, in the same run; a record that reads empty
// afterwards leaves the folder the window had.
TEST_F(SetupE2E, ChangeOfDestinationTakesEffectAtOnce) {
    enum class Change { Another, AnotherWithoutSeparator, RecordDeleted };
    for (Change change : {Change::Another, Change::AnotherWithoutSeparator, Change::RecordDeleted}) {
        SCOPED_TRACE(static_cast<int>(change));
        ScratchFolder other;
        WriteFileBytes(game / kGame, kOldGame);
        WriteFileBytes(other / kGame, kOldGame);
        SetRecord(game.Path() + L"\\");
        ChildProcess p = StartIdle(Exe());
        UpdateWindow w(p.Id());
        Click(w.change);
        FolderDialog d(p.Id());
        EXPECT_FALSE(IsWindowEnabled(w.hwnd)) << "the dialog is modal";
        EXPECT_EQ(TaskbarWindows(p.Id()), std::vector<HWND>{w.hwnd}) << "one button, the update window's";
        switch (change) {
            case Change::Another: SetRecord(other.Path() + L"\\"); break;
            case Change::AnotherWithoutSeparator: SetRecord(other.Path()); break;
            case Change::RecordDeleted: DeleteRecord(); break;
        }
        Click(d.exit);
        ASSERT_TRUE(WaitUntil([&] { return !IsWindowVisible(d.hwnd) && IsWindowEnabled(w.hwnd); }));
        UpdateToTheEnd(p, w);
        const bool moved = change != Change::RecordDeleted;
        EXPECT_EQ(ReadFileBytes(other / kGame), moved ? Payload() : kOldGame);
        EXPECT_EQ(ReadFileBytes(game / kGame), moved ? kOldGame : Payload());
    }
}

// A record that cannot be read: the error at creation, the dialog, the error
// again after it, and the window with no folder, which refuses to update
// rather than write into the current folder.
TEST_F(SetupE2E, RecordOfTheWrongType) {
    const DWORD number = 7;
    SetRecordRaw(REG_DWORD, &number, sizeof number);
    ChildProcess p = StartIdle(Exe());
    const std::wstring typeError =
        L"'" + std::wstring(product::kRecordValue<wchar_t>.text) + L"' のデータ型が不正です.";

    MessageBoxView box = WaitForMessageBox(p.Id());
    ASSERT_TRUE(box.hwnd);
    EXPECT_EQ(box.text, typeError);
    EXPECT_TRUE(TopLevelWindows(p.Id(), UpdateCaption(), true).empty());
    EXPECT_EQ(TaskbarWindows(p.Id()), std::vector<HWND>{box.hwnd}) << "the error box at start-up";
    Click(box.Ok());

    FolderDialog d(p.Id());
    EXPECT_EQ(TaskbarWindows(p.Id()), std::vector<HWND>{d.hwnd});
    Click(d.exit);
    box = WaitForMessageBox(p.Id());
    ASSERT_TRUE(box.hwnd);
    EXPECT_EQ(box.text, typeError);
    EXPECT_EQ(TaskbarWindows(p.Id()), std::vector<HWND>{box.hwnd}) << "the error box with every window hidden";
    Click(box.Ok());

    UpdateWindow w(p.Id());
    Click(w.start);
    box = WaitForMessageBox(p.Id());
    ASSERT_TRUE(box.hwnd);
    EXPECT_EQ(TaskbarWindows(p.Id()), std::vector<HWND>{w.hwnd}) << "the error box over the update window";
    EXPECT_EQ(box.text,
              L"アップデート先のフォルダが設定されていません。"
              L"[アップデート先変更] で設定してから、もう一度起動してください.")
        << "a message that names the missing folder";
    Click(box.Ok());
    ASSERT_TRUE(WaitUntil([&] { return IsWindowEnabled(w.hwnd) != FALSE; }));
    EXPECT_TRUE(IsWindowEnabled(w.change)) << "the user can still set the destination";
    Click(w.exit);
    EXPECT_EQ(p.WaitForExit(), 0u);
    wchar_t cwd[MAX_PATH];
    GetCurrentDirectoryW(MAX_PATH, cwd);
    EXPECT_EQ(GetFileAttributesW((std::wstring(cwd) + L"\\" + kGame).c_str()), INVALID_FILE_ATTRIBUTES);
}

// A valid record in a key that denies writing (an administrator's policy, a
// game installed for all users): SETUP.EXE reads it as the game does, with
// read access, and updates the folder it names; the record stays as it was.
TEST_F(SetupE2E, ReadOnlyRecordIsReadAndUpdated) {
    const std::wstring folder = game.Path() + L"\\";
    WriteFileBytes(game / kGame, kOldGame);
    SetRecord(folder);
    const DeniedKey denied(HKEY_CURRENT_USER, testsupport::RecordSectionPath());
    ASSERT_TRUE(denied.Denies());

    ChildProcess p = StartIdle(Exe());
    UpdateWindow w(p.Id());
    EXPECT_TRUE(TopLevelWindows(p.Id(), DialogCaption(), true).empty());
    UpdateToTheEnd(p, w);
    EXPECT_EQ(ReadFileBytes(game / kGame), Payload());
    EXPECT_EQ(ReadRecord(), folder);
}

// ---- a record without its final separator ------------------------------------

// An installer that recorded the game folder without the final "\" (or with
// "/"): the update lands in the folder, and nothing is written beside it. The
// temporary file is made in the folder too: a stale one there, left by a
// killed run, is gone afterwards. The record stays as it was.
TEST_F(SetupE2E, RecordWithoutTheFinalBackslashUpdatesTheFolder) {
    for (const wchar_t* end : {L"", L"/"}) {
        SCOPED_TRACE(os::Narrow(end));
        WriteFileBytes(game / kGame, kOldGame);
        WriteFileBytes(game / kTemporary, {'s', 't', 'a', 'l', 'e'});
        const std::wstring record = game.Path() + end;
        SetRecord(record);
        ChildProcess p = StartIdle(Exe());
        UpdateWindow w(p.Id());
        UpdateToTheEnd(p, w);
        EXPECT_EQ(ReadFileBytes(game / kGame), Payload());
        EXPECT_FALSE(Exists(game.Path() + kGame)) << "written beside the folder";
        EXPECT_FALSE(Exists(game / kTemporary)) << "the temporary file was made elsewhere";
        EXPECT_EQ(ReadRecord(), record);
    }
}

// ---- Enter on the focused button ----------------------------------------------

// The focused button is drawn as the default one, and Enter clicks it.
TEST_F(SetupE2E, EnterClicksTheFocusedButtonOfTheUpdateWindow) {
    enum class Target { Start, Exit, Change };
    for (Target target : {Target::Start, Target::Exit, Target::Change}) {
        SCOPED_TRACE(static_cast<int>(target));
        WriteFileBytes(game / kGame, kOldGame);
        SetRecord(game.Path() + L"\\");
        ChildProcess p = StartIdle(Exe());
        UpdateWindow w(p.Id());
        const HWND button = target == Target::Start ? w.start : target == Target::Exit ? w.exit : w.change;
        ASSERT_TRUE(TabTo(w.hwnd, button));
        EXPECT_TRUE(WaitDrawnAsDefault(w.hwnd, button));
        PressKey(button, VK_RETURN);
        switch (target) {
            case Target::Start: {
                InfoDialog info(p.Id());
                EXPECT_EQ(info.text, kDone);
                EXPECT_TRUE(WaitDrawnAsDefault(info.hwnd, info.Ok()));
                PressKey(FocusOf(info.hwnd), VK_RETURN);
                EXPECT_EQ(p.WaitForExit(), 0u);
                EXPECT_EQ(ReadFileBytes(game / kGame), Payload());
                break;
            }
            case Target::Exit:
                EXPECT_EQ(p.WaitForExit(), 0u);
                EXPECT_EQ(ReadFileBytes(game / kGame), kOldGame);
                break;
            case Target::Change: {
                FolderDialog d(p.Id());
                Click(d.exit);
                ASSERT_TRUE(WaitUntil([&] { return !IsWindowVisible(d.hwnd) && IsWindowEnabled(w.hwnd); }));
                EXPECT_TRUE(WaitUntil([&] { return FocusOf(w.hwnd) == w.change; }));
                EXPECT_TRUE(WaitDrawnAsDefault(w.hwnd, w.change));
                Click(w.exit);
                EXPECT_EQ(p.WaitForExit(), 0u);
                EXPECT_EQ(ReadFileBytes(game / kGame), kOldGame);
                break;
            }
        }
    }
}

// The install-folder dialog alone (no record): Enter on "手動設定" opens the
// chooser, on "終了" ends the program. Enter on "自動検索", which searches
// every fixed drive, is pressed in the search tests' drive layouts.
TEST_F(SetupE2E, EnterClicksTheFocusedButtonOfTheDialog) {
    ChildProcess p = StartIdle(Exe());
    FolderDialog d(p.Id());
    ASSERT_TRUE(WaitUntil([&] { return FocusOf(d.hwnd) == d.search; }));
    EXPECT_TRUE(WaitDrawnAsDefault(d.hwnd, d.search));
    ASSERT_TRUE(TabTo(d.hwnd, d.manual));
    EXPECT_TRUE(WaitDrawnAsDefault(d.hwnd, d.manual));

    PressKey(d.manual, VK_RETURN);
    const HWND chooser = WaitForWindow(p.Id(), kChooserCaption);
    ASSERT_TRUE(chooser) << "Enter did not open the chooser";
    PressKey(FocusOf(chooser), VK_ESCAPE);
    ASSERT_TRUE(WaitHidden(chooser));
    ASSERT_TRUE(WaitUntil([&] { return IsWindowEnabled(d.hwnd) && FocusOf(d.hwnd) == d.manual; }));
    EXPECT_TRUE(WaitDrawnAsDefault(d.hwnd, d.manual));

    ASSERT_TRUE(TabTo(d.hwnd, d.exit));
    EXPECT_TRUE(WaitDrawnAsDefault(d.hwnd, d.exit));
    PressKey(d.exit, VK_RETURN);
    EXPECT_EQ(p.WaitForExit(), 0u);
    EXPECT_EQ(ReadRecord(), std::nullopt);
}

// ---------------------------------------------------------------------------
// What the update checks before it writes, and what its error box says: a
// SETUP.EXE made with --replaces OLD_EXE (the demo game 1.00, carrying 1.01),
// and, last, one made without it.

const std::wstring kAlreadyApplied = L"このアップデートは、すでに適用されています";
std::wstring NotAnOriginal(const std::wstring& target) {
    return L"ファイル " + target + L" は、このアップデートの対象のバージョンではありません.\n" + kPointAtTheGame;
}
class UpdateChecks : public SetupE2E {
protected:
    void SetUp() override {
        if (g_checkedSetup.empty()) GTEST_SKIP() << "needs CHECKED_SETUP_EXE and OLD_EXE on the command line";
        SetupE2E::SetUp();
    }
    static Bytes OldGame() { return ReadFileBytes(g_oldGame); }
    static Bytes NewGame() { return CarriedGame(g_checkedSetup); }
    std::wstring Target() const { return game / kGame; }

    // SETUP.EXE with --replaces, started on the game folder, its start button
    // clicked: the box that comes up.
    struct Run {
        ChildProcess process;
        UpdateWindow window;
    };
    static Run StartAndClick(const std::wstring& folder) {
        SetRecord(folder + L"\\");
        ChildProcess p = StartIdle(g_checkedSetup);
        UpdateWindow w(p.Id());
        Click(w.start);
        return {std::move(p), w};
    }
    // The completion message after the update: dismissed, the program ended.
    static void Completes(const Run& run) {
        InfoDialog info(run.process.Id());
        EXPECT_EQ(info.text, kDone);
        Click(info.Ok());
        EXPECT_EQ(run.process.WaitForExit(), 0u);
    }
    // The error box after an update that failed once it had begun writing:
    // its text; dismissed, the buttons disabled, the window closed from its
    // title bar.
    static std::wstring FailedUpdateText(Run& run) {
        const MessageBoxView box = WaitForMessageBox(run.process.Id());
        if (!box.hwnd) return L"(no error box)";
        EXPECT_EQ(box.caption, L"Setup");
        Click(box.Ok());
        EXPECT_TRUE(WaitUntil([&] { return IsWindowEnabled(run.window.hwnd) != FALSE; }));
        for (HWND b : {run.window.start, run.window.exit, run.window.change}) EXPECT_FALSE(IsWindowEnabled(b));
        CloseFromTitleBar(run.window.hwnd);
        EXPECT_EQ(run.process.WaitForExit(), 0u);
        return box.text;
    }
};

// SETUP.EXE carries 1.01 and replaces 1.00: the old game is updated.
TEST_F(UpdateChecks, AcceptedOriginalIsUpdated) {
    WriteFileBytes(Target(), OldGame());
    Run run = StartAndClick(game.Path());
    ASSERT_NO_FATAL_FAILURE(Completes(run));
    EXPECT_EQ(ReadFileBytes(Target()), NewGame());
}

// 1.01 already: an information box, nothing written, and the program ends as
// after an update.
TEST_F(UpdateChecks, CarriedExecutableAlreadyThereIsLeftAsItIs) {
    WriteFileBytes(Target(), NewGame());
    FILETIME before{}, after{};
    const auto written = [&](FILETIME& t) {
        WIN32_FILE_ATTRIBUTE_DATA data;
        ASSERT_TRUE(GetFileAttributesExW(Target().c_str(), GetFileExInfoStandard, &data));
        t = data.ftLastWriteTime;
    };
    written(before);
    Run run = StartAndClick(game.Path());
    InfoDialog info(run.process.Id());
    EXPECT_EQ(info.text, kAlreadyApplied);
    EXPECT_EQ(info.buttons, kOkAlone);
    Click(info.Ok());
    EXPECT_EQ(run.process.WaitForExit(), 0u);
    EXPECT_EQ(ReadFileBytes(Target()), NewGame());
    written(after);
    EXPECT_EQ(CompareFileTime(&before, &after), 0) << "written anew";
    EXPECT_EQ(ListFolder(game.Path()), (std::set<std::wstring>{kGame, kMarker}));
}

// Any other executable, or none: the error box names the file, nothing is
// written and the buttons stay usable; with the right executable in place the
// start button then updates it.
TEST_F(UpdateChecks, AnyOtherExecutableOrNoneIsRefusedAndTheButtonsStayUsable) {
    for (bool present : {true, false}) {
        SCOPED_TRACE(present ? "another executable" : "none");
        if (present) {
            WriteFileBytes(Target(), kOldGame);
        } else {
            DeleteFileW(Target().c_str());
        }
        Run run = StartAndClick(game.Path());
        const MessageBoxView box = WaitForMessageBox(run.process.Id());
        ASSERT_TRUE(box.hwnd) << "no error box";
        EXPECT_EQ(box.caption, L"Setup");
        EXPECT_EQ(box.text, NotAnOriginal(Target()));
        EXPECT_EQ(WaitForIconHue(box.hwnd), IconHue::Red);
        Click(box.Ok());
        ASSERT_TRUE(WaitUntil([&] { return IsWindowEnabled(run.window.start) != FALSE; })) << "buttons usable";
        EXPECT_TRUE(IsWindowEnabled(run.window.change));
        EXPECT_TRUE(IsWindowEnabled(run.window.exit));
        EXPECT_TRUE(WaitUntil([&] { return FocusOf(run.window.hwnd) == run.window.start; }))
            << "the focus back on the start button";
        if (present) {
            EXPECT_EQ(ReadFileBytes(Target()), kOldGame);
        } else {
            EXPECT_FALSE(Exists(Target()));
        }
        const std::set<std::wstring> left = present ? std::set<std::wstring>{kGame, kMarker} : std::set{kMarker};
        EXPECT_EQ(ListFolder(game.Path()), left);

        WriteFileBytes(Target(), OldGame());
        Click(run.window.start);
        ASSERT_NO_FATAL_FAILURE(Completes(run));
        EXPECT_EQ(ReadFileBytes(Target()), NewGame());
    }
}

// A game executable that opens but cannot be read (a link made by the build to
// /proc/self/mem, whose first page is never mapped): the read error with the
// system's line, not "wrong version".
TEST_F(UpdateChecks, UnreadableExecutableGivesTheReadErrorWithTheSystemsLine) {
    const std::wstring folder = g_checkedSetup.substr(0, g_checkedSetup.find_last_of(L'\\')) + L"\\unreadable";
    const std::wstring target = folder + L"\\" + kGame;
    DWORD code = 0;
    {
        os::UniqueFile file(CreateFileW(target.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                        FILE_ATTRIBUTE_NORMAL, nullptr));
        ASSERT_TRUE(file) << "cannot open " << os::Narrow(target) << ": " << GetLastError();
        char byte;
        DWORD got = 0;
        ASSERT_FALSE(ReadFile(file.get(), &byte, 1, &got, nullptr)) << "it must not be readable";
        code = GetLastError();
    }
    ASSERT_FALSE(SystemMessageLine(code).empty()) << "a code the system has a text for: " << code;
    Run run = StartAndClick(folder);
    EXPECT_EQ(RefusedUpdateText(run.process, run.window, run.window.start),
              L"ストリームからの読み込みエラー.\n" + SystemMessageLine(code));
    Click(run.window.exit);
    EXPECT_EQ(run.process.WaitForExit(), 0u);
}

// The game running from the game folder: the create error, and the line that
// says to close the game and start the update again; the old executable
// intact, the buttons usable with the focus on the start button. Once the
// game is closed, the start button updates, in the same run.
TEST_F(UpdateChecks, RunningGameIsNamedAndTheStartButtonUpdatesOnceItIsClosed) {
    WriteFileBytes(Target(), OldGame());
    ChildProcess running(Target(), L"", {}, game.Path());
    const HWND gameWindow = WaitForWindow(running.Id(), L"蒼環トルヴェリン 1.00");
    ASSERT_TRUE(gameWindow) << "the old demo game shows no window";
    Run run = StartAndClick(game.Path());
    EXPECT_EQ(RefusedUpdateText(run.process, run.window, run.window.start),
              CannotCreate(Target()) + L"\n" + os::Widen(payload::kTargetInUseAdvice));
    EXPECT_EQ(ReadFileBytes(Target()), OldGame());
    EXPECT_EQ(ListFolder(game.Path()), (std::set<std::wstring>{kGame, kMarker}));
    CloseFromTitleBar(gameWindow);
    EXPECT_EQ(running.WaitForExit(), 0u);
    PressKey(run.window.start, VK_RETURN);
    ASSERT_NO_FATAL_FAILURE(Completes(run));
    EXPECT_EQ(ReadFileBytes(Target()), NewGame());
}

// A disk that fills up while the new executable is written (the tmpfs drive
// that scripts/windows-tests.sh maps): the write error and the system's line
// for a full disk; the old executable intact.
TEST_F(UpdateChecks, FullDiskShowsTheSystemsLine) {
    const std::wstring drive = FullDiskDrive();
    if (drive.empty()) GTEST_SKIP() << kNoFullDisk;
    const std::wstring folder = drive + L"\\e2e-full-disk-" + std::to_wstring(GetCurrentProcessId());
    ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr)) << GetLastError();
    const std::wstring target = folder + L"\\" + kGame;
    WriteFileBytes(folder + L"\\" + kMarker, {'m'});
    WriteFileBytes(target, OldGame());
    // Fill the drive but for half of what the new executable needs.
    ULARGE_INTEGER free{};
    ASSERT_TRUE(GetDiskFreeSpaceExW((drive + L"\\").c_str(), &free, nullptr, nullptr));
    const std::uint64_t keep = NewGame().size() / 2;
    ASSERT_GT(free.QuadPart, keep);
    WriteFileBytes(folder + L"\\filler", Bytes(std::size_t((free.QuadPart - keep) & ~std::uint64_t(4095)), 0));

    Run run = StartAndClick(folder);
    EXPECT_EQ(FailedUpdateText(run), L"ストリームへの書き込みエラー.\n" + SystemMessageLine(ERROR_DISK_FULL));
    EXPECT_EQ(ReadFileBytes(target), OldGame());
    EXPECT_EQ(ListFolder(folder), (std::set<std::wstring>{kGame, kMarker, L"filler"}));
    RemoveTree(folder);
}

// A read-only game executable (a game copied from its CD) is updated, and
// stays read-only.
TEST_F(UpdateChecks, ReadOnlyGameIsUpdatedAndStaysReadOnly) {
    WriteFileBytes(Target(), OldGame());
    ASSERT_TRUE(SetFileAttributesW(Target().c_str(), FILE_ATTRIBUTE_READONLY));
    Run run = StartAndClick(game.Path());
    ASSERT_NO_FATAL_FAILURE(Completes(run));
    EXPECT_EQ(ReadFileBytes(Target()), NewGame());
    EXPECT_TRUE(GetFileAttributesW(Target().c_str()) & FILE_ATTRIBUTE_READONLY);
    EXPECT_EQ(ListFolder(game.Path()), (std::set<std::wstring>{kGame, kMarker}));
}

// A hidden game executable, which no game ships, is refused before anything
// is written; the second line names the attribute.
TEST_F(UpdateChecks, HiddenGameIsRefusedNamingTheAttribute) {
    WriteFileBytes(Target(), OldGame());
    ASSERT_TRUE(SetFileAttributesW(Target().c_str(), FILE_ATTRIBUTE_HIDDEN));
    const DWORD attributes = GetFileAttributesW(Target().c_str());
    Run run = StartAndClick(game.Path());
    EXPECT_EQ(RefusedUpdateText(run.process, run.window, run.window.start),
              CannotCreate(Target()) + L"\n" + os::Widen(payload::kHiddenTargetAdvice));
    EXPECT_EQ(ReadFileBytes(Target()), OldGame());
    EXPECT_EQ(GetFileAttributesW(Target().c_str()), attributes);
    Click(run.window.exit);
    EXPECT_EQ(run.process.WaitForExit(), 0u);
}

// Made without --replaces (the build's SETUP.EXE): whatever the game folder
// holds is replaced, the carried executable itself included.
TEST_F(SetupE2E, WithoutReplacesAnyExecutableIsReplaced) {
    for (const Bytes& before : {kOldGame, Payload()}) {
        SCOPED_TRACE(before.size());
        WriteFileBytes(game / kGame, before);
        SetRecord(game.Path() + L"\\");
        ChildProcess p = StartIdle(Exe());
        UpdateWindow w(p.Id());
        UpdateToTheEnd(p, w);
        EXPECT_EQ(ReadFileBytes(game / kGame), Payload());
    }
}

}  // namespace
}  // namespace e2e

int wmain(int argc, wchar_t** argv) {
    testing::InitGoogleTest(&argc, argv);
    const auto paths = testsupport::PathArguments(argc, argv, argc == 5 ? 4 : 2,
                                                  "setup_e2e_test SETUP_EXE CARRIED_EXE|- [CHECKED_SETUP_EXE OLD_EXE]");
    e2e::g_setup = paths[0];
    e2e::g_carried = paths[1];
    if (paths.size() == 4) {
        e2e::g_checkedSetup = paths[2];
        e2e::g_oldGame = paths[3];
    }
    return RUN_ALL_TESTS();
}

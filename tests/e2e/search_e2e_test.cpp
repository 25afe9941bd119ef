// The install-folder dialog's automatic search and manual selection as the
// user sees them: SETUP.EXE (environment: SETUP_EXE) started with no record
// and driven from outside. Each suite runs in the drive layout that
// scripts/search-tests.sh gives it:
//   OneFixedDrive*, Chooser*: D: fixed          TwoFixedDrives*: D:, E: fixed
//   NonFixedDrives*: D: floppy, E: network, F: CD-ROM, G: fixed
//   NoFixedDrive*: none (C: is a CD-ROM in every layout)
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <cwctype>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "install/chooser.h"
#include "install/folder_dialog.h"
#include "install/search.h"
#include "os/unicode.h"
#include "product/names.h"
#include "shell/update_window.h"
#include "tests/windows/support/files.h"
#include "tests/windows/support/process.h"
#include "tests/windows/support/registry.h"
#include "tests/windows/support/ui.h"

namespace e2e {
namespace {

using namespace testsupport;

std::wstring SetupExe() {
    const char* v = std::getenv("SETUP_EXE");
    if (!v) throw std::runtime_error("SETUP_EXE is not set");
    return std::wstring(v, v + std::strlen(v));  // an ASCII path
}

std::vector<HWND> VisibleWindows(DWORD pid, const std::wstring& caption) { return TopLevelWindows(pid, caption, true); }
bool Enabled(HWND hwnd) { return IsWindowEnabled(hwnd) != FALSE; }
// The windows by their captions, their controls by their IDs: both from
// their layout tables, which are made as the program starts (so read from
// functions, not into other globals).
using FolderDialogTable = install::FolderDialog;
std::wstring DialogCaption() { return FolderDialogTable::kLayout.caption; }
std::wstring UpdateCaption() { return shell::UpdateWindow::kLayout.caption; }
const install::ChooserLayout& kChooser = install::kChooserLayout;
const std::wstring kNotFound = L"ＨＤＤ上にアップデート対象を発見できませんでした。";
// The search button's caption when idle and while searching.
std::wstring IdleCaption() { return RowOf(FolderDialogTable::kLayout, &FolderDialogTable::searchButton).caption; }
const std::wstring kSearching = FolderDialogTable::kSearchingCaption;
// The marker file (product/names.h), and its name with the ASCII letters
// lowered: the search and the chooser take either.
const std::wstring kMarker = product::kMarkerFile<wchar_t>.text;
const std::wstring kLowerMarker = [] {
    std::wstring name = kMarker;
    for (wchar_t& c : name) c = c >= L'A' && c <= L'Z' ? wchar_t(c - L'A' + L'a') : c;
    return name;
}();

// The install-folder dialog of a running SETUP.EXE, which must come, and its controls.
struct Dialog {
    using Table = FolderDialogTable;
    HWND window = nullptr;
    HWND search = nullptr, manual = nullptr, exit = nullptr, statusLine = nullptr;

    explicit Dialog(const ChildProcess& p)
        : window(TheWindow(p.Id(), DialogCaption())),
          search(ControlOf(window, Table::kLayout, &Table::searchButton)),
          manual(ControlOf(window, Table::kLayout, &Table::manualButton)),
          exit(ControlOf(window, Table::kLayout, &Table::exitButton)),
          statusLine(ControlOf(window, Table::kLayout, &Table::statusLabel)) {}
    bool Idle() const { return TextOf(search) == IdleCaption() && Enabled(manual) && Enabled(exit); }
    bool SearchingLook() const { return TextOf(search) == kSearching && !Enabled(manual) && !Enabled(exit); }
    std::wstring Status() const { return TextOf(statusLine); }
};

// One of the program's own message boxes ("情報" or "確認"): its text and buttons.
struct Box {
    HWND window = nullptr;
    std::wstring text;
    std::vector<std::wstring> buttons;

    Box(const ChildProcess& p, const std::wstring& caption, Duration deadline = kDeadline) {
        window = WaitForWindow(p.Id(), caption, deadline);
        if (!window) return;
        text = TextOf(ControlOf(window, ui::kDlgTextId, L"text"));
        for (HWND h : ChildrenOfClass(window, L"Button")) buttons.push_back(TextOf(h));
    }
    HWND Button(ui::DlgButton button) const { return ButtonOf(window, button); }
    void Press(ui::DlgButton button) const { Click(Button(button)); }
};
// The captions of a box's buttons, as its table gives them.
std::vector<std::wstring> Captions(std::initializer_list<ui::DlgButton> buttons) {
    std::vector<std::wstring> captions;
    for (ui::DlgButton b : buttons) captions.push_back(ui::DefOf(b).caption);
    return captions;
}

class SearchTest : public testing::Test {
protected:
    void SetUp() override {
        DeleteRecord();
        for (const wchar_t* drive : {L"D:\\", L"E:\\", L"F:\\", L"G:\\"}) EmptyFolder(drive);
    }
    void TearDown() override { DeleteRecord(); }

    // Makes `files` (see MakePath), starts SETUP.EXE in `folder` with no
    // record and waits for its dialog.
    void Start(const std::vector<std::wstring>& files = {}, const std::wstring& folder = L"D:\\") {
        for (const std::wstring& f : files) MakePath(f);
        setup_ = std::make_unique<ChildProcess>(StartIdle(SetupExe(), folder));
        dialog_ = std::make_unique<Dialog>(*setup_);
    }
    const ChildProcess& setup() const { return *setup_; }
    const Dialog& dialog() const { return *dialog_; }
    // The not-found message, checked and dismissed.
    void DismissNotFound() const {
        const Box box(setup(), ui::kInformationCaption);
        ASSERT_NE(box.window, nullptr);
        EXPECT_EQ(box.text, kNotFound);
        EXPECT_EQ(box.buttons, Captions({ui::DlgButton::Abort}));
        box.Press(ui::DlgButton::Abort);
        ASSERT_TRUE(WaitHidden(box.window));
    }

    std::unique_ptr<ChildProcess> setup_;
    std::unique_ptr<Dialog> dialog_;
};

// A tree big enough (20,100 folders) to keep a search busy for a few seconds
// even at its pace here, and whether the walk is in it. The test script makes
// it in C:\busy (C: is a CD-ROM in every layout: never searched), faster than
// a test could; a test moves it onto D: and back.
class BusyTree {
public:
    BusyTree() : moved_(MoveFileExW(L"C:\\busy", L"D:\\busy", 0) != FALSE) {}
    ~BusyTree() {
        if (moved_) MoveFileExW(L"D:\\busy", L"C:\\busy", 0);
    }
    BusyTree(const BusyTree&) = delete;
    BusyTree& operator=(const BusyTree&) = delete;
    bool OnD() const { return moved_; }

private:
    bool moved_;
};
bool WalkingTheBusyTree(const Dialog& d) { return d.Status().rfind(L"検索中 D:\\\\busy\\", 0) == 0; }
// How long a whole walk of that tree may take: seconds here, minutes in an
// emulated machine.
constexpr Duration kWholeWalk = 10 * kDeadline;

// ---- searches that find the folder -------------------------------------------

using OneFixedDrive = SearchTest;

TEST_F(OneFixedDrive, FindsTheGameFolderAndOpensTheUpdateWindow) {
    ASSERT_NO_FATAL_FAILURE(Start({L"D:\\Other\\readme.txt", L"D:\\Games\\Foo\\" + kMarker}));
    ASSERT_TRUE(dialog().Idle());

    Click(dialog().search);
    ASSERT_TRUE(WaitHidden(dialog().window));
    EXPECT_EQ(ReadRecord(), L"D:\\\\Games\\Foo\\");
    EXPECT_EQ(dialog().Status(), L"検索中 D:\\\\Games\\Foo");
    const HWND update = WaitForWindow(setup().Id(), UpdateCaption());
    ASSERT_NE(update, nullptr);

    // Shown again from the update window: the look the hit left, until one
    // click restores the idle look without searching.
    Click(ControlOf(update, shell::UpdateWindow::kLayout, &shell::UpdateWindow::changeFolderButton));
    ASSERT_TRUE(WaitUntil([&] { return IsWindowVisible(dialog().window) != FALSE; }));
    EXPECT_TRUE(dialog().SearchingLook());
    EXPECT_EQ(dialog().Status(), L"検索中 D:\\\\Games\\Foo");
    Click(dialog().search);
    EXPECT_TRUE(WaitUntil([&] { return dialog().Idle(); }));
    EXPECT_EQ(dialog().Status(), L"検索中 D:\\\\Games\\Foo");
    EXPECT_TRUE(IsWindowVisible(dialog().window));
}

// Clicks on "自動検索" posted at once: the second is handled in the message
// pass on entering D:\ (a cancel), a third starts a search nested in the
// one winding down.
struct HitCase {
    const char* name;
    std::vector<std::wstring> files;
    int clicks;
    const wchar_t* record;
    const wchar_t* status;  // the last folder entered
};

void PrintTo(const HitCase& c, std::ostream* os) { *os << c.name; }

class Hit : public SearchTest, public testing::WithParamInterface<HitCase> {};

TEST_P(Hit, RecordsTheFolderAndOpensTheUpdateWindow) {
    ASSERT_NO_FATAL_FAILURE(Start(GetParam().files));
    for (int i = 0; i < GetParam().clicks; ++i) Click(dialog().search);
    ASSERT_TRUE(WaitHidden(dialog().window));
    EXPECT_EQ(ReadRecord(), GetParam().record);
    EXPECT_EQ(dialog().Status(), GetParam().status);
    EXPECT_NE(WaitForWindow(setup().Id(), UpdateCaption()), nullptr);
}

std::string CaseName(const char* name) {
    std::string n = name;
    for (char& ch : n) ch = ch == '-' ? '_' : ch;
    return n;
}

INSTANTIATE_TEST_SUITE_P(
    OneFixedDrive, Hit,
    testing::Values(
        // Winding down after the cancel still compares the files of the
        // folders on the way back: a marker in the root counts, recorded as "D:\\".
        HitCase{"marker-met-winding-down", {L"D:\\a\\b\\x.txt", L"D:\\" + kMarker}, 2, L"D:\\\\", L"検索中 D:\\"},
        // The nested search finds it; the outer one winds down and records it again.
        HitCase{"double-click-on-cancel",
                {L"D:\\Games\\Foo\\" + kMarker},
                3,
                L"D:\\\\Games\\Foo\\",
                L"検索中 D:\\\\Games\\Foo"}),
    [](const testing::TestParamInfo<HitCase>& p) { return CaseName(p.param.name); });

// D: and E: fixed: the first drive in letter order that holds a marker wins,
// and E: is never entered when D: holds one.
INSTANTIATE_TEST_SUITE_P(
    TwoFixedDrives, Hit,
    testing::Values(
        HitCase{"both", {L"D:\\Game1\\" + kMarker, L"E:\\" + kMarker}, 1, L"D:\\\\Game1\\", L"検索中 D:\\\\Game1"},
        HitCase{"second-root", {L"D:\\a\\x.txt", L"E:\\" + kMarker}, 1, L"E:\\\\", L"検索中 E:\\"},
        // A folder whose name code page 932 cannot spell is never entered:
        // the game could not read it from the record. The search goes on.
        HitCase{"hangul-folder-passed-over",
                {L"D:\\게임\\" + kMarker, L"E:\\Game\\" + kMarker},
                1,
                L"E:\\\\Game\\",
                L"検索中 E:\\\\Game"}),
    [](const testing::TestParamInfo<HitCase>& p) { return CaseName(p.param.name); });

// ---- searches that find nothing ----------------------------------------------

TEST_F(OneFixedDrive, NothingFoundSaysSoThenTurnsIdle) {
    ASSERT_NO_FATAL_FAILURE(Start({L"D:\\a\\b\\c\\x.txt", L"D:\\" + kMarker + L"\\not-a-marker.txt"}));
    Click(dialog().search);
    ASSERT_NE(WaitForWindow(setup().Id(), ui::kInformationCaption), nullptr);
    EXPECT_TRUE(dialog().SearchingLook());  // idle only once the message is dismissed
    // The message belongs to the dialog, which carries the taskbar button
    // while its owner, the update window, is hidden.
    const HWND message = WaitForWindow(setup().Id(), ui::kInformationCaption);
    EXPECT_EQ(GetWindow(message, GW_OWNER), dialog().window);
    EXPECT_EQ(TaskbarWindows(setup().Id()), std::vector<HWND>{dialog().window});
    // Its only button is "中止(&A)": neither a default nor a cancel button,
    // so it is not drawn as the one Enter clicks.
    EXPECT_EQ(ButtonsDrawnAsDefault(message), std::vector<HWND>{}) << "中止(&A) is drawn as the default button";
    DismissNotFound();
    EXPECT_TRUE(WaitUntil([&] { return dialog().Idle(); }));
    EXPECT_EQ(ReadRecord(), std::nullopt);
    EXPECT_TRUE(IsWindowVisible(dialog().window));
}

TEST_F(OneFixedDrive, CancelTurnsIdleAtOnceAndReportsNothingFound) {
    ASSERT_NO_FATAL_FAILURE(Start({L"D:\\a\\b\\x.txt", L"D:\\c\\" + kMarker}));  // below the root: never reached
    Click(dialog().search);
    Click(dialog().search);
    ASSERT_NE(WaitForWindow(setup().Id(), ui::kInformationCaption), nullptr);
    EXPECT_TRUE(dialog().Idle());  // before the message: the cancel changed the look at once
    EXPECT_EQ(dialog().Status(), L"検索中 D:\\");
    DismissNotFound();
    EXPECT_TRUE(dialog().Idle());
    EXPECT_EQ(ReadRecord(), std::nullopt);
}

// While a search runs (a tree big enough to keep it busy for a while), the
// dialog alone keeps the program's taskbar button.
TEST_F(OneFixedDrive, TheDialogKeepsTheTaskbarButtonWhileSearching) {
    const BusyTree busy;
    ASSERT_TRUE(busy.OnD());
    ASSERT_NO_FATAL_FAILURE(Start());
    EXPECT_EQ(TaskbarWindows(setup().Id()), std::vector<HWND>{dialog().window});
    Click(dialog().search);
    ASSERT_TRUE(WaitUntil([&] { return WalkingTheBusyTree(dialog()); }));
    EXPECT_EQ(TaskbarWindows(setup().Id()), std::vector<HWND>{dialog().window});
    EXPECT_TRUE(VisibleWindows(setup().Id(), ui::kInformationCaption).empty())
        << "the search had ended: the check came too late";
    Click(dialog().search);
    DismissNotFound();
    EXPECT_TRUE(WaitUntil([&] { return dialog().Idle(); }));
}

// A quick double click on "中止" without a marker: each search reports on
// its own, the outer one after resuming its walk.
TEST_F(OneFixedDrive, DoubleClickOnCancelNestsASearch) {
    ASSERT_NO_FATAL_FAILURE(Start({L"D:\\a\\b\\x.txt"}));
    Click(dialog().search);
    Click(dialog().search);
    Click(dialog().search);
    for (int report = 1; report <= 2; ++report) {
        SCOPED_TRACE(report);
        ASSERT_NO_FATAL_FAILURE(DismissNotFound());
    }
    EXPECT_TRUE(WaitUntil([&] { return dialog().Idle(); }));
    EXPECT_TRUE(VisibleWindows(setup().Id(), ui::kInformationCaption).empty());
    EXPECT_EQ(ReadRecord(), std::nullopt);
}

// The close box during a search only marks the dialog as closing: the search
// runs to its end, and with nothing found the program (whose first showing
// this is) ends after the message.
TEST_F(OneFixedDrive, CloseDuringASearchTakesEffectWhenItEnds) {
    ASSERT_NO_FATAL_FAILURE(Start({L"D:\\a\\b\\x.txt"}));
    Click(dialog().search);
    CloseFromTitleBar(dialog().window);
    ASSERT_NE(WaitForWindow(setup().Id(), ui::kInformationCaption), nullptr);
    EXPECT_TRUE(IsWindowVisible(dialog().window));
    DismissNotFound();
    EXPECT_EQ(setup().WaitForExit(), 0u);
}

// A record that cannot be written: the error box, then the dialog stays in
// the searching look until one click restores the idle look.
TEST_F(OneFixedDrive, FailingRecordWriteLeavesTheSearchingLook) {
    const DeniedKey denied(HKEY_CURRENT_USER, RecordSectionPath());
    ASSERT_TRUE(denied.Denies());
    ASSERT_NO_FATAL_FAILURE(Start({L"D:\\Games\\Foo\\" + kMarker}));
    Click(dialog().search);

    const MessageBoxView error = WaitForMessageBox(setup().Id());
    ASSERT_NE(error.hwnd, nullptr);
    EXPECT_EQ(error.caption, L"Setup");
    EXPECT_TRUE(dialog().SearchingLook());
    EXPECT_TRUE(IsWindowVisible(dialog().window));
    PostMessageW(error.hwnd, WM_COMMAND, IDOK, 0);
    ASSERT_TRUE(WaitHidden(error.hwnd));
    EXPECT_TRUE(IsWindowVisible(dialog().window));
    EXPECT_TRUE(dialog().SearchingLook());
    Click(dialog().search);
    EXPECT_TRUE(WaitUntil([&] { return dialog().Idle(); }));
    EXPECT_EQ(dialog().Status(), L"検索中 D:\\\\Games\\Foo");  // the cancel path: no new search
}

// The close box during a search that will find the folder (on E:, after the
// busy tree on D:): the search goes on, records the folder and the update
// window comes up.
using TwoFixedDrives = SearchTest;

TEST_F(TwoFixedDrives, CloseDuringASearchThatFindsTheFolder) {
    const BusyTree busy;
    ASSERT_TRUE(busy.OnD());
    ASSERT_NO_FATAL_FAILURE(Start({L"E:\\Game\\" + kMarker}));
    Click(dialog().search);
    ASSERT_TRUE(WaitUntil([&] { return WalkingTheBusyTree(dialog()); }));
    CloseFromTitleBar(dialog().window);
    ASSERT_TRUE(WaitHidden(dialog().window, kWholeWalk));
    EXPECT_EQ(dialog().Status(), L"検索中 E:\\\\Game");
    EXPECT_EQ(ReadRecord(), L"E:\\\\Game\\");
    EXPECT_NE(WaitForWindow(setup().Id(), UpdateCaption()), nullptr);
}

// A game folder deleted in Explorer stays in the drive's Recycle Bin with its
// files' names, and an upgrade keeps the previous Windows with its game
// folders. Here each such folder at D:'s root holds a copy, with a marker at
// each level, the Recycle Bin's folders hidden and system as Windows marks
// them; the game itself is on E:. D: is walked first, so entering any of those
// folders would record it.
TEST_F(TwoFixedDrives, DeletedCopiesOnTheFirstDriveAreNotTheGame) {
    const std::wstring user = L"S-1-5-21-1004336348-1177238915-682003330-1001";
    std::vector<std::wstring> passedOver;
    for (const wchar_t* name : install::kNotEnteredAtDriveRoot) {
        const std::wstring folder = std::wstring(L"D:\\") + name;
        for (const std::wstring& below : {std::wstring(), L"\\" + user, L"\\" + user + L"\\$RAB12CD"})
            MakePath(folder + below + L"\\" + kMarker);
        for (const std::wstring& marked : {folder, folder + L"\\" + user})
            ASSERT_TRUE(SetFileAttributesW(marked.c_str(), FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM));
        passedOver.push_back(L"検索中 D:\\\\" + std::wstring(name));
    }
    ASSERT_NO_FATAL_FAILURE(Start({L"D:\\Games\\readme.txt", L"E:\\Game\\" + kMarker}));
    Click(dialog().search);

    // The status line as often as it can be read until the search ends: it
    // never names a folder of those.
    std::vector<std::wstring> seen;
    ASSERT_TRUE(WaitUntil([&] {
        const std::wstring status = dialog().Status();
        if (seen.empty() || seen.back() != status) seen.push_back(status);
        return !IsWindowVisible(dialog().window);
    }));
    for (const std::wstring& status : seen)
        for (const std::wstring& folder : passedOver)
            EXPECT_NE(status.rfind(folder, 0), 0u) << testing::PrintToString(status);
    EXPECT_EQ(ReadRecord(), L"E:\\\\Game\\");
    EXPECT_EQ(dialog().Status(), L"検索中 E:\\\\Game");
    EXPECT_NE(WaitForWindow(setup().Id(), UpdateCaption()), nullptr);
}

// A second click after a cancel, in the same message pass, starts a search
// nested in the one winding down. That one ends without a hit (its own
// message); the outer walk then resumes and finds a game folder made
// meanwhile, with no second message.
TEST_F(TwoFixedDrives, NestedSearchWithoutAHitHandsBackToTheOuterWalk) {
    const BusyTree busy;
    ASSERT_TRUE(busy.OnD());
    ASSERT_NO_FATAL_FAILURE(Start());
    Click(dialog().search);
    ASSERT_TRUE(WaitUntil([&] { return WalkingTheBusyTree(dialog()); }));
    Click(dialog().search);  // cancel
    Click(dialog().search);  // a new search inside the cancelled one
    const Box box(setup(), ui::kInformationCaption, kWholeWalk);
    ASSERT_NE(box.window, nullptr);
    EXPECT_EQ(box.text, kNotFound);
    EXPECT_TRUE(dialog().SearchingLook()) << "the nested search reports before it turns idle";
    MakePath(L"E:\\Game\\" + kMarker);
    box.Press(ui::DlgButton::Abort);
    ASSERT_TRUE(WaitHidden(box.window));

    bool secondMessage = false;
    EXPECT_TRUE(WaitUntil(
        [&] {
            secondMessage |= !VisibleWindows(setup().Id(), ui::kInformationCaption).empty();
            return !IsWindowVisible(dialog().window);
        },
        kWholeWalk));
    EXPECT_FALSE(secondMessage);
    EXPECT_EQ(ReadRecord(), L"E:\\\\Game\\");
    EXPECT_NE(WaitForWindow(setup().Id(), UpdateCaption()), nullptr);
}

using NonFixedDrives = SearchTest;

TEST_F(NonFixedDrives, MarkersOnlyOnRemovableNetworkAndCdDrivesAreNotFound) {
    ASSERT_NO_FATAL_FAILURE(Start({L"D:\\" + kMarker, L"E:\\Games\\" + kMarker, L"F:\\" + kMarker, L"G:\\empty\\"}));
    Click(dialog().search);
    ASSERT_NE(WaitForWindow(setup().Id(), ui::kInformationCaption), nullptr);
    EXPECT_EQ(dialog().Status(), L"検索中 G:\\\\empty");  // only G: was walked
    DismissNotFound();
    EXPECT_TRUE(WaitUntil([&] { return dialog().Idle(); }));
    EXPECT_EQ(ReadRecord(), std::nullopt);
}

using NoFixedDrive = SearchTest;

TEST_F(NoFixedDrive, ReportsAtOnceWithoutEnteringAnyFolder) {
    ASSERT_NO_FATAL_FAILURE(Start({}, L"C:\\"));  // there is no D:
    Click(dialog().search);
    ASSERT_NE(WaitForWindow(setup().Id(), ui::kInformationCaption), nullptr);
    EXPECT_EQ(dialog().Status(), L"");
    DismissNotFound();
    EXPECT_TRUE(WaitUntil([&] { return dialog().Idle(); }));
}

// ---- the directory chooser --------------------------------------------------

// A control of the chooser by its ID in the chooser's table.
HWND ControlOf(HWND chooser, const install::ChooserControl& control, const std::wstring& what) {
    return testsupport::ControlOf(chooser, control.id, what);
}

// The chooser of a running SETUP.EXE, opened from the dialog's "手動設定";
// it must come.
struct Chooser {
    HWND window = nullptr;
    HWND edit = nullptr, tree = nullptr, files = nullptr, drives = nullptr;
    HWND ok = nullptr, cancel = nullptr, help = nullptr;

    Chooser(const ChildProcess& p, const Dialog& dialog)
        : window((Click(dialog.manual), TheWindow(p.Id(), kChooser.caption))),
          edit(ControlOf(window, kChooser.edit, L"edit box")),
          tree(ControlOf(window, kChooser.tree, L"folder tree")),
          files(ControlOf(window, kChooser.files, L"file list")),
          drives(ControlOf(window, kChooser.drives, L"drive list")),
          ok(ControlOf(window, kChooser.ok, L"button 「" + std::wstring(kChooser.ok.caption) + L"」")),
          cancel(ControlOf(window, kChooser.cancel, L"button 「" + std::wstring(kChooser.cancel.caption) + L"」")),
          help(ControlOf(window, kChooser.help, L"button 「" + std::wstring(kChooser.help.caption) + L"」")) {}
    void Type(const std::wstring& text) const { SetText(edit, text); }
    void Ok() const { Click(ok); }
    // Double-clicks the tree's row `index` (0: the drive root).
    void OpenRow(int index) const {
        const auto height = static_cast<int>(SendMessageW(tree, LB_GETITEMHEIGHT, 0, 0));
        DoubleClickAt(tree, 40, index * height + height / 2);
    }
    int Rows() const { return static_cast<int>(SendMessageW(tree, LB_GETCOUNT, 0, 0)); }
};

// SETUP.EXE starts in D:\, the chooser's first folder.
using ChooserTest = SearchTest;

struct TypedCase {
    const char* name;
    std::vector<std::wstring> files;
    const wchar_t* typed;
    const wchar_t* record;  // null: not accepted, the dialog stays open
    void (*prepare)() = nullptr;
};

void PrintTo(const TypedCase& c, std::ostream* os) { *os << c.name; }

// A last-write time before 1980, which DOS dates cannot hold: the marker
// counts all the same.
void DateMarkerBefore1980() {
    const os::UniqueFile file(CreateFileW((L"D:\\Games\\Foo\\" + kMarker).c_str(), FILE_WRITE_ATTRIBUTES, 0, nullptr,
                                          OPEN_EXISTING, 0, nullptr));
    SYSTEMTIME st{};
    st.wYear = 1975;
    st.wMonth = 6;
    st.wDay = 1;
    FILETIME ft;
    SystemTimeToFileTime(&st, &ft);
    ASSERT_TRUE(SetFileTime(file.get(), nullptr, nullptr, &ft));
}

// A copy in the Recycle Bin, which the search passes over: picked by hand, it is
// the player's choice.
const std::wstring kRecycledCopy = L"D:\\" + std::wstring(install::kNotEnteredAtDriveRoot[0]) +
                                   L"\\S-1-5-21-1004336348-1177238915-682003330-1001\\$RAB12CD";
const std::wstring kRecycledRecord = kRecycledCopy + L"\\";
// The bin and its folder per user hidden and system, as Windows marks them.
void MarkRecycleBin() {
    const std::wstring perUser = kRecycledCopy.substr(0, kRecycledCopy.rfind(L'\\'));
    for (const std::wstring& folder : {perUser.substr(0, perUser.rfind(L'\\')), perUser})
        ASSERT_TRUE(SetFileAttributesW(folder.c_str(), FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM));
}

class ChooserTyped : public ChooserTest, public testing::WithParamInterface<TypedCase> {};

TEST_P(ChooserTyped, AcceptsOnlyAFolderHoldingTheMarker) {
    for (const std::wstring& f : GetParam().files) MakePath(f);
    if (GetParam().prepare) GetParam().prepare();
    Start();
    const Chooser chooser(*setup_, *dialog_);
    EXPECT_EQ(TextOf(chooser.edit), L"D:\\");  // the process's current folder
    EXPECT_EQ(FocusOf(chooser.window), chooser.tree);
    chooser.Type(GetParam().typed);
    chooser.Ok();
    ASSERT_TRUE(WaitHidden(chooser.window));
    if (GetParam().record) {
        ASSERT_TRUE(WaitHidden(dialog_->window));
        EXPECT_EQ(ReadRecord(), GetParam().record);
        EXPECT_NE(WaitForWindow(setup_->Id(), UpdateCaption()), nullptr);
    } else {
        // No message, no record: the dialog is back and takes clicks.
        EXPECT_TRUE(WaitUntil([&] { return Enabled(dialog_->window); }));
        EXPECT_TRUE(IsWindowVisible(dialog_->window));
        EXPECT_TRUE(VisibleWindows(setup_->Id(), ui::kInformationCaption).empty());
        EXPECT_EQ(ReadRecord(), std::nullopt);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Chooser, ChooserTyped,
    testing::Values(
        TypedCase{"good", {L"D:\\Games\\Foo\\" + kMarker}, L"D:\\Games\\Foo", L"D:\\Games\\Foo\\"},
        TypedCase{"lower-case-marker", {L"D:\\Games\\Foo\\" + kLowerMarker}, L"D:\\Games\\Foo", L"D:\\Games\\Foo\\"},
        TypedCase{"marker-dated-1975",
                  {L"D:\\Games\\Foo\\" + kMarker},
                  L"D:\\Games\\Foo",
                  L"D:\\Games\\Foo\\",
                  DateMarkerBefore1980},
        TypedCase{"drive-root", {L"D:\\" + kMarker}, L"D:\\", L"D:\\\\"},
        TypedCase{"trailing-separator", {L"D:\\Games\\Foo\\" + kMarker}, L"D:\\Games\\Foo\\", L"D:\\Games\\Foo\\\\"},
        // Recorded as the full path: the game starts from its own folder.
        TypedCase{"relative", {L"D:\\Games\\Foo\\" + kMarker}, L"Games\\Foo", L"D:\\Games\\Foo\\"},
        TypedCase{"relative-with-dots",
                  {L"D:\\Games\\Foo\\" + kMarker},
                  L"Games\\..\\Games\\.\\Foo\\",
                  L"D:\\Games\\Foo\\\\"},
        TypedCase{"recycled-copy",
                  {kRecycledCopy + L"\\" + kMarker},
                  kRecycledCopy.c_str(),
                  kRecycledRecord.c_str(),
                  MarkRecycleBin},
        // A folder the game could not read from the record counts as one without the marker.
        TypedCase{"hangul-folder", {L"D:\\게임\\" + kMarker}, L"D:\\게임", nullptr},
        TypedCase{"no-marker", {L"D:\\Games\\Foo\\readme.txt"}, L"D:\\Games\\Foo", nullptr},
        TypedCase{"marker-is-a-folder", {L"D:\\Games\\Foo\\" + kLowerMarker + L"\\"}, L"D:\\Games\\Foo", nullptr}),
    [](const testing::TestParamInfo<TypedCase>& p) {
        std::string n = p.param.name;
        for (char& ch : n) ch = ch == '-' ? '_' : ch;
        return n;
    });

// Opening folders in the tree fills the edit box; the next showing starts
// at the folder last opened, also after a cancel.
TEST_F(ChooserTest, FoldersOpenedInTheTreeAreRememberedAndChosen) {
    MakePath(L"D:\\Games\\Foo\\" + kMarker);
    Start();
    {
        const Chooser chooser(*setup_, *dialog_);
        // Centred on the screen (1024 x 768) from its outer size.
        RECT r;
        GetWindowRect(chooser.window, &r);
        EXPECT_EQ(r.left, (1024 - (r.right - r.left)) / 2);
        EXPECT_EQ(r.top, (768 - (r.bottom - r.top)) / 2);
        EXPECT_EQ(chooser.Rows(), 2);  // D:\ and Games
        chooser.OpenRow(1);
        ASSERT_TRUE(WaitUntil([&] { return TextOf(chooser.edit) == L"D:\\Games"; }));
        Click(chooser.cancel);
        ASSERT_TRUE(WaitHidden(chooser.window));
    }
    EXPECT_EQ(ReadRecord(), std::nullopt);

    const Chooser again(*setup_, *dialog_);
    EXPECT_EQ(TextOf(again.edit), L"D:\\Games");
    EXPECT_EQ(again.Rows(), 3);  // D:\, Games, Foo
    again.OpenRow(2);
    ASSERT_TRUE(WaitUntil([&] { return TextOf(again.edit) == L"D:\\Games\\Foo"; }));
    EXPECT_EQ(SendMessageW(again.files, LB_GETCOUNT, 0, 0), 1);  // the marker, in grey
    again.Ok();
    ASSERT_TRUE(WaitHidden(dialog_->window));
    EXPECT_EQ(ReadRecord(), L"D:\\Games\\Foo\\");
}

// Tab goes round the controls in order, past the grey file list; the arrow
// keys stay with the list that has the focus; Alt and a label's underlined
// letter reach the control it names. On the folder list Enter opens the
// selected folder and Backspace goes up one; in the edit box Backspace edits.
TEST_F(ChooserTest, KeyboardReachesEveryControl) {
    ASSERT_NO_FATAL_FAILURE(Start({L"D:\\Games\\", L"D:\\Tools\\"}));
    const Chooser c(*setup_, *dialog_);
    const HWND ok = c.ok, cancel = c.cancel, help = c.help;
    ASSERT_TRUE(WaitUntil([&] { return FocusOf(c.window) == c.tree; }));

    const std::vector<HWND> tabOrder = {c.drives, ok, cancel, help, c.edit, c.tree};
    for (HWND next : tabOrder) {
        const HWND from = FocusOf(c.window);
        PressKey(from, VK_TAB);
        EXPECT_TRUE(WaitUntil([&] { return FocusOf(c.window) == next; })) << "after " << ClassOf(from);
    }
    // Reached with Tab, the edit box selected its whole text.
    PressKey(c.tree, VK_TAB);  // drives
    for (int i = 0; i < 4; ++i) PressKey(FocusOf(c.window), VK_TAB);
    ASSERT_TRUE(WaitUntil([&] { return FocusOf(c.window) == c.edit; }));
    DWORD start = 1, end = 0;
    SendMessageW(c.edit, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    EXPECT_EQ(start, 0u);
    EXPECT_EQ(end, static_cast<DWORD>(TextOf(c.edit).size()));

    // The letter each label underlines, as its table spells it, in lower case
    // as the keyboard sends it.
    const auto underlined = [](const install::ChooserLabel& label) {
        const std::wstring caption = label.caption;
        const auto amp = caption.find(L'&');
        return amp + 1 < caption.size() ? static_cast<wchar_t>(towlower(caption[amp + 1])) : L'\0';
    };
    const struct {
        wchar_t letter;
        HWND target;
    } accelerators[] = {{underlined(kChooser.treeLabel), c.tree},
                        {underlined(kChooser.drivesLabel), c.drives},
                        {underlined(kChooser.nameLabel), c.edit}};
    for (const auto& a : accelerators) {
        ASSERT_NE(a.letter, L'\0') << "a label without an underlined letter";
        PostMessageW(FocusOf(c.window), WM_SYSCHAR, a.letter, 1 << 29);
        EXPECT_TRUE(WaitUntil([&] { return FocusOf(c.window) == a.target; })) << "Alt+" << static_cast<char>(a.letter);
    }

    PostMessageW(FocusOf(c.window), WM_SYSCHAR, accelerators[0].letter, 1 << 29);
    ASSERT_TRUE(WaitUntil([&] { return FocusOf(c.window) == c.tree; }));
    const auto selected = SendMessageW(c.tree, LB_GETCURSEL, 0, 0);
    PressKey(c.tree, VK_DOWN);
    EXPECT_TRUE(WaitUntil([&] { return SendMessageW(c.tree, LB_GETCURSEL, 0, 0) == selected + 1; }));
    EXPECT_EQ(FocusOf(c.window), c.tree);

    // Rows: D:\, Games, Tools; Games is selected.
    PressKey(c.tree, VK_RETURN);
    ASSERT_TRUE(WaitUntil([&] { return TextOf(c.edit) == L"D:\\Games"; })) << "Enter on the folder list";
    EXPECT_TRUE(IsWindowVisible(c.window));
    EXPECT_EQ(c.Rows(), 2);  // D:\ and Games
    EXPECT_EQ(FocusOf(c.window), c.tree);
    EXPECT_EQ(ReadRecord(), std::nullopt);

    PostMessageW(FocusOf(c.window), WM_SYSCHAR, L'n', 1 << 29);
    ASSERT_TRUE(WaitUntil([&] { return FocusOf(c.window) == c.edit; }));
    PressKey(c.edit, VK_BACK);  // on the whole text, selected by Alt+N
    EXPECT_TRUE(WaitUntil([&] { return TextOf(c.edit).empty(); })) << "Backspace in the edit box";
    EXPECT_EQ(c.Rows(), 2);

    PostMessageW(FocusOf(c.window), WM_SYSCHAR, L'd', 1 << 29);
    ASSERT_TRUE(WaitUntil([&] { return FocusOf(c.window) == c.tree; }));
    PressKey(c.tree, VK_BACK);
    EXPECT_TRUE(WaitUntil([&] { return TextOf(c.edit) == L"D:\\"; })) << "Backspace on the folder list";
    EXPECT_EQ(c.Rows(), 3);
    EXPECT_TRUE(IsWindowVisible(c.window));
}

// Every way of backing out returns nothing and changes nothing.
TEST_F(ChooserTest, CancelEscapeAndTheCloseBoxChooseNothing) {
    MakePath(L"D:\\" + kMarker);
    Start();
    const std::vector<std::function<void(const Chooser&)>> ways = {
        [](const Chooser& c) { Click(c.cancel); },
        [](const Chooser& c) { PressKey(c.tree, VK_ESCAPE); },
        [](const Chooser& c) { CloseFromTitleBar(c.window); },
    };
    for (std::size_t i = 0; i < ways.size(); ++i) {
        const Chooser chooser(*setup_, *dialog_);
        EXPECT_EQ(GetWindow(chooser.window, GW_OWNER), dialog_->window);
        EXPECT_EQ(TaskbarWindows(setup_->Id()), std::vector<HWND>{dialog_->window}) << "way " << i;
        ways[i](chooser);
        ASSERT_TRUE(WaitHidden(chooser.window)) << "way " << i;
        EXPECT_TRUE(WaitUntil([&] { return Enabled(dialog_->window); }));
        EXPECT_TRUE(IsWindowVisible(dialog_->window));
        EXPECT_EQ(ReadRecord(), std::nullopt) << "way " << i;
    }
}

// A typed folder that does not exist: No keeps the chooser open with the
// text; Yes creates it with its parents, and (no marker) nothing follows.
TEST_F(ChooserTest, MissingFolderIsCreatedOnlyAfterYes) {
    Start();
    const Chooser chooser(*setup_, *dialog_);
    chooser.Type(L"D:\\New\\Sub");
    chooser.Ok();
    {
        const Box ask(*setup_, ui::kConfirmationCaption);
        ASSERT_NE(ask.window, nullptr);
        EXPECT_EQ(ask.text, L"指定されたディレクトリが存在しません。作成しますか？");
        EXPECT_EQ(ask.buttons, Captions({ui::DlgButton::Yes, ui::DlgButton::No}));
        ask.Press(ui::DlgButton::No);
        ASSERT_TRUE(WaitHidden(ask.window));
    }
    EXPECT_TRUE(IsWindowVisible(chooser.window));
    EXPECT_EQ(TextOf(chooser.edit), L"D:\\New\\Sub");
    EXPECT_FALSE(FolderExists(L"D:\\New"));

    chooser.Ok();
    const Box ask(*setup_, ui::kConfirmationCaption);
    ASSERT_NE(ask.window, nullptr);
    ask.Press(ui::DlgButton::Yes);
    ASSERT_TRUE(WaitHidden(chooser.window));
    EXPECT_TRUE(WaitUntil([] { return FolderExists(L"D:\\New\\Sub"); }));  // made once the chooser is gone
    EXPECT_TRUE(WaitUntil([&] { return Enabled(dialog_->window); }));
    EXPECT_TRUE(IsWindowVisible(dialog_->window));
    EXPECT_EQ(ReadRecord(), std::nullopt);
}

// A chosen game folder whose record cannot be written: the error box, with the
// registry's reason below the message, and the dialog stays open without a
// record.
TEST_F(ChooserTest, RecordThatCannotBeWrittenLeavesTheDialogOpen) {
    const DeniedKey denied(HKEY_CURRENT_USER, RecordSectionPath());
    ASSERT_TRUE(denied.Denies());
    ASSERT_NO_FATAL_FAILURE(Start({L"D:\\Games\\Foo\\" + kMarker}));
    const Chooser chooser(*setup_, *dialog_);
    chooser.Type(L"D:\\Games\\Foo");
    chooser.Ok();

    const MessageBoxView error = WaitForMessageBox(setup_->Id());
    ASSERT_NE(error.hwnd, nullptr);
    EXPECT_EQ(error.caption, L"Setup");
    EXPECT_EQ(error.text, L"キー " + std::wstring(product::kRecordSection<wchar_t>.text) + L" の作成に失敗しました.\n" +
                              SystemMessageLine(ERROR_ACCESS_DENIED));
    EXPECT_TRUE(IsWindowVisible(dialog_->window));
    PostMessageW(error.hwnd, WM_COMMAND, IDOK, 0);
    ASSERT_TRUE(WaitHidden(error.hwnd));
    EXPECT_TRUE(WaitUntil([&] { return Enabled(dialog_->window); }));
    EXPECT_TRUE(IsWindowVisible(dialog_->window));
    EXPECT_TRUE(dialog_->Idle());
    EXPECT_EQ(ReadRecord(), std::nullopt);
}

TEST_F(ChooserTest, EmptyPathConfirmedGivesTheCreationError) {
    Start();
    const Chooser chooser(*setup_, *dialog_);
    chooser.Type(L"");
    chooser.Ok();
    const Box ask(*setup_, ui::kConfirmationCaption);
    ASSERT_NE(ask.window, nullptr);
    ask.Press(ui::DlgButton::Yes);
    ASSERT_TRUE(WaitHidden(ask.window));

    // The error box by its caption, the program's title: no other box of the
    // program's can be taken for it, however slowly the windows come and go.
    const HWND errorBox = WaitForWindow(setup_->Id(), L"Setup");
    ASSERT_NE(errorBox, nullptr);
    const MessageBoxView error = ReadMessageBox(errorBox);
    EXPECT_EQ(error.text, L"ディレクトリを作成できません.");
    PostMessageW(error.hwnd, WM_COMMAND, IDOK, 0);
    ASSERT_TRUE(WaitHidden(error.hwnd));
    EXPECT_TRUE(WaitUntil([&] { return Enabled(dialog_->window); }));
    EXPECT_TRUE(IsWindowVisible(dialog_->window));
    EXPECT_EQ(ReadRecord(), std::nullopt);
}

// ---- Enter on the focused button ---------------------------------------------

// The dialog's focus starts on "自動検索", drawn as the default button, and
// Enter searches.
TEST_F(OneFixedDrive, EnterOnTheFocusedSearchButtonSearches) {
    ASSERT_NO_FATAL_FAILURE(Start({L"D:\\Games\\Foo\\" + kMarker}));
    ASSERT_TRUE(WaitUntil([&] { return FocusOf(dialog().window) == dialog().search; }));
    EXPECT_TRUE(WaitDrawnAsDefault(dialog().window, dialog().search));
    EXPECT_TRUE(dialog().Idle());
    EXPECT_EQ(dialog().Status(), L"");

    PressKey(dialog().search, VK_RETURN);
    ASSERT_TRUE(WaitHidden(dialog().window));
    EXPECT_EQ(ReadRecord(), L"D:\\\\Games\\Foo\\");
    EXPECT_NE(WaitForWindow(setup().Id(), UpdateCaption()), nullptr);
}

// In the chooser the focused button is the active one, and while the focus is
// in the edit box or the drive list, OK is. Enter clicks it. On the folder
// list, where Enter opens a folder, no button is drawn as the active one.
TEST_F(ChooserTest, EnterClicksTheActiveButton) {
    MakePath(L"D:\\Games\\Foo\\" + kMarker);
    Start();
    {
        const Chooser c(*setup_, *dialog_);
        const HWND cancel = c.cancel;
        ASSERT_TRUE(TabTo(c.window, cancel));
        EXPECT_TRUE(WaitDrawnAsDefault(c.window, cancel));
        PressKey(cancel, VK_RETURN);
        ASSERT_TRUE(WaitHidden(c.window)) << "Enter on キャンセル";
        EXPECT_TRUE(WaitUntil([&] { return Enabled(dialog_->window); }));
        EXPECT_EQ(ReadRecord(), std::nullopt);
    }
    const Chooser c(*setup_, *dialog_);
    const HWND ok = c.ok, cancel = c.cancel, help = c.help;
    const auto drawnAsActive = [&](HWND button) {
        if (button) return WaitDrawnAsDefault(c.window, button);
        return WaitUntil([&] { return ButtonsDrawnAsDefault(c.window).empty(); });
    };
    ASSERT_TRUE(WaitUntil([&] { return FocusOf(c.window) == c.tree; }));
    EXPECT_TRUE(drawnAsActive(nullptr));
    const struct {
        HWND focus, active;
    } steps[] = {{c.drives, ok}, {ok, ok}, {cancel, cancel}, {help, help}, {c.edit, ok}, {c.tree, nullptr}};
    for (const auto& step : steps) {
        const HWND from = FocusOf(c.window);
        PressKey(from, VK_TAB);
        ASSERT_TRUE(WaitUntil([&] { return FocusOf(c.window) == step.focus; }))
            << "after " << os::Narrow(ClassOf(from));
        EXPECT_TRUE(drawnAsActive(step.active)) << "on " << os::Narrow(ClassOf(step.focus));
    }

    // Enter on ヘルプ: the help box, whose OK is the active button.
    ASSERT_TRUE(TabTo(c.window, help));
    PressKey(help, VK_RETURN);
    const Box info(*setup_, ui::kInformationCaption);
    ASSERT_NE(info.window, nullptr) << "Enter on ヘルプ(&H)";
    EXPECT_TRUE(WaitDrawnAsDefault(info.window, info.Button(ui::DlgButton::Ok)));
    PressKey(FocusOf(info.window), VK_RETURN);
    ASSERT_TRUE(WaitHidden(info.window));

    // Enter in the edit box clicks OK: the typed folder is taken.
    ASSERT_TRUE(WaitUntil([&] { return Enabled(c.window); }));
    ASSERT_TRUE(TabTo(c.window, c.edit));
    c.Type(L"D:\\Games\\Foo");
    PressKey(c.edit, VK_RETURN);
    ASSERT_TRUE(WaitHidden(c.window));
    ASSERT_TRUE(WaitHidden(dialog_->window));
    EXPECT_EQ(ReadRecord(), L"D:\\Games\\Foo\\");
}

// The confirmation opens with the focus on はい; Enter on a focused いいえ
// answers No (the folder is not created), on はい Yes.
TEST_F(ChooserTest, EnterOnTheConfirmationAnswersWithTheFocusedButton) {
    Start();
    const Chooser chooser(*setup_, *dialog_);
    chooser.Type(L"D:\\New\\Sub");
    chooser.Ok();
    {
        const Box ask(*setup_, ui::kConfirmationCaption);
        ASSERT_NE(ask.window, nullptr);
        const HWND yes = ask.Button(ui::DlgButton::Yes);
        const HWND no = ask.Button(ui::DlgButton::No);
        ASSERT_TRUE(WaitUntil([&] { return FocusOf(ask.window) == yes; }));
        EXPECT_TRUE(WaitDrawnAsDefault(ask.window, yes));
        ASSERT_TRUE(TabTo(ask.window, no));
        EXPECT_TRUE(WaitDrawnAsDefault(ask.window, no));
        PressKey(no, VK_RETURN);
        ASSERT_TRUE(WaitHidden(ask.window));
    }
    EXPECT_TRUE(WaitUntil([&] { return Enabled(chooser.window); }));
    EXPECT_TRUE(IsWindowVisible(chooser.window));
    EXPECT_FALSE(FolderExists(L"D:\\New"));

    chooser.Ok();
    const Box ask(*setup_, ui::kConfirmationCaption);
    ASSERT_NE(ask.window, nullptr);
    const HWND yes = ask.Button(ui::DlgButton::Yes);
    ASSERT_TRUE(WaitUntil([&] { return FocusOf(ask.window) == yes; }));
    PressKey(yes, VK_RETURN);
    ASSERT_TRUE(WaitHidden(chooser.window));
    EXPECT_TRUE(WaitUntil([] { return FolderExists(L"D:\\New\\Sub"); }));
    EXPECT_EQ(ReadRecord(), std::nullopt);
}

}  // namespace
}  // namespace e2e

// The program's windows at every display scale. Wine reads the screen's DPI
// (LogPixels) and the frame's metrics (WindowMetrics) from the user's settings
// when a process starts, so each row of the table below sets them and runs
// this program again (--child-dpi=N), which builds every window at that scale
// and checks it: the client area and each control are the layout table's
// times DPI / 96 (within a pixel), every text fits its control as measured in
// the control's own font, and nothing lies outside the client area. The
// program carries SETUP.EXE's manifest, and so its DPI awareness.
//
// The test runs in a Wine prefix of its own: the settings it changes would
// change every window of the tests running beside it. Its screen must be as
// large as 1024 x 768 at 200 %, as a screen set to that scale is.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "install/chooser.h"
#include "install/folder_dialog.h"
#include "install/record.h"
#include "os/handle.h"
#include "os/unicode.h"
#include "shell/banner.h"
#include "shell/update_window.h"
#include "tests/windows/support/process.h"
#include "tests/windows/support/ui.h"
#include "ui/app.h"
#include "ui/canvas.h"
#include "ui/font.h"
#include "ui/gdi.h"
#include "ui/message_dlg.h"
#include "ui/scale.h"

namespace {

using testsupport::ChildProcess;
using testsupport::Children;
using testsupport::ClassOf;
using testsupport::ClientRectOf;
using testsupport::RectInParent;
using testsupport::TextOf;

// --- The parent: one child per row --------------------------------------------

const wchar_t kDesktop[] = L"Control Panel\\Desktop";
const wchar_t kWindowMetrics[] = L"Control Panel\\Desktop\\WindowMetrics";

// Windows 10's frame, in the registry's units (twips, negative): a caption of
// 22 pixels, a border of 1 and a padded border of 4 at 96 dpi.
const struct {
    const wchar_t* name;
    const wchar_t* value;
} kWindows10Frame[] = {{L"CaptionHeight", L"-330"}, {L"BorderWidth", L"-15"}, {L"PaddedBorderWidth", L"-60"}};

struct Row {
    int dpi;
    bool windows10Frame;
};

std::string RowName(const testing::TestParamInfo<Row>& info) {
    return std::to_string(info.param.dpi) + "dpi" + (info.param.windows10Frame ? "Windows10Frame" : "WineFrame");
}

// A registry value as it was, put back (or removed) when this goes.
class ValueBackup {
public:
    ValueBackup(const wchar_t* path, const wchar_t* name) : path_(path), name_(name) {
        DWORD size = 0;
        if (RegGetValueW(HKEY_CURRENT_USER, path, name, RRF_RT_ANY, &type_, nullptr, &size) != ERROR_SUCCESS) return;
        data_.resize(size);
        if (RegGetValueW(HKEY_CURRENT_USER, path, name, RRF_RT_ANY, &type_, data_.data(), &size) == ERROR_SUCCESS) {
            data_.resize(size);
            existed_ = true;
        }
    }
    ~ValueBackup() {
        if (existed_) {
            RegSetKeyValueW(HKEY_CURRENT_USER, path_, name_, type_, data_.data(), static_cast<DWORD>(data_.size()));
        } else {
            RegDeleteKeyValueW(HKEY_CURRENT_USER, path_, name_);
        }
    }
    ValueBackup(const ValueBackup&) = delete;
    ValueBackup& operator=(const ValueBackup&) = delete;

private:
    const wchar_t* path_;
    const wchar_t* name_;
    DWORD type_ = 0;
    std::vector<BYTE> data_;
    bool existed_ = false;
};

std::wstring ThisProgram() {
    wchar_t path[MAX_PATH];
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    return path;
}

class Scales : public testing::TestWithParam<Row> {};

TEST_P(Scales, EveryWindowIsLaidOutAtTheScreensScale) {
    const Row row = GetParam();
    // A screen set to a scale is as large as 1024 x 768 at least at that scale;
    // on a smaller one Wine (as Windows) cuts a larger window down to it.
    const int width = MulDiv(1024, row.dpi, 96), height = MulDiv(768, row.dpi, 96);
    ASSERT_TRUE(GetSystemMetrics(SM_CXSCREEN) >= width && GetSystemMetrics(SM_CYSCREEN) >= height)
        << "the screen is " << GetSystemMetrics(SM_CXSCREEN) << " x " << GetSystemMetrics(SM_CYSCREEN) << "; at "
        << row.dpi << " dpi it must be " << width << " x " << height
        << " at least (scripts/windows-tests.sh gives the layout test a screen of its own)";
    ValueBackup dpi(kDesktop, L"LogPixels");
    std::vector<std::unique_ptr<ValueBackup>> frame;
    for (const auto& metric : kWindows10Frame) {
        frame.push_back(std::make_unique<ValueBackup>(kWindowMetrics, metric.name));
        if (row.windows10Frame) {
            ASSERT_EQ(RegSetKeyValueW(HKEY_CURRENT_USER, kWindowMetrics, metric.name, REG_SZ, metric.value,
                                      static_cast<DWORD>((wcslen(metric.value) + 1) * sizeof(wchar_t))),
                      ERROR_SUCCESS);
        } else {
            RegDeleteKeyValueW(HKEY_CURRENT_USER, kWindowMetrics, metric.name);
        }
    }
    const DWORD value = static_cast<DWORD>(row.dpi);
    ASSERT_EQ(RegSetKeyValueW(HKEY_CURRENT_USER, kDesktop, L"LogPixels", REG_DWORD, &value, sizeof value),
              ERROR_SUCCESS);

    // The child writes to this program's own output.
    HANDLE output = nullptr;
    ASSERT_TRUE(DuplicateHandle(GetCurrentProcess(), GetStdHandle(STD_OUTPUT_HANDLE), GetCurrentProcess(), &output, 0,
                                TRUE, DUPLICATE_SAME_ACCESS));
    const os::UniqueKernelHandle outputOwner(output);
    std::wstring args = L"--child-dpi=" + std::to_wstring(row.dpi);
    if (row.windows10Frame) args += L" --windows10-frame";
    ChildProcess child(ThisProgram(), args, {}, L"", output);
    EXPECT_EQ(child.WaitForExit(), 0u) << "the windows at " << row.dpi << " dpi: see the child's failures above";
}

INSTANTIATE_TEST_SUITE_P(Rows, Scales,
                         testing::Values(Row{96, false}, Row{120, false}, Row{144, false}, Row{192, false},
                                         Row{96, true}, Row{120, true}),
                         RowName);

// --- The child: the windows at this process's scale ---------------------------

int g_dpi = 0;                  // the row's DPI; 0 in the parent
bool g_windows10Frame = false;  // the row set Windows 10's frame

// Where a length of the table lands at the row's DPI, unrounded.
double Scaled(int length) { return length * g_dpi / 96.0; }

std::string Show(const RECT& r) {
    return "(" + std::to_string(r.left) + "," + std::to_string(r.top) + ")-(" + std::to_string(r.right) + "," +
           std::to_string(r.bottom) + ")";
}

// What a control is expected to be: its corner always, its size unless it
// takes the size of its text (labels) or the system's (a drop-down list's
// height).
struct Expected {
    int left, top;
    std::optional<int> width, height;
};

void ExpectNear(int actual, std::optional<int> length, const char* what, HWND control) {
    if (!length) return;
    EXPECT_LE(std::abs(actual - Scaled(*length)), 1.0)
        << what << " of \"" << os::Narrow(TextOf(control)) << "\" (" << os::Narrow(ClassOf(control)) << "): " << actual
        << ", table " << *length << " x " << g_dpi << " / 96";
}

void ExpectPlaced(HWND control, const Expected& e) {
    const RECT r = RectInParent(control);
    ExpectNear(r.left, e.left, "left", control);
    ExpectNear(r.top, e.top, "top", control);
    ExpectNear(r.right - r.left, e.width, "width", control);
    ExpectNear(r.bottom - r.top, e.height, "height", control);
}

LOGFONTW FontOf(HWND control) {
    LOGFONTW lf{};
    const auto font = reinterpret_cast<HFONT>(SendMessageW(control, WM_GETFONT, 0, 0));
    if (font) GetObjectW(font, sizeof lf, &lf);
    return lf;
}

// The text as the control draws it: a single '&' marks the next letter and
// takes no room, unless the static control is told to show it.
std::wstring Drawn(HWND control) {
    const std::wstring text = TextOf(control);
    const bool prefixes = ClassOf(control) != L"Static" || !(GetWindowLongW(control, GWL_STYLE) & SS_NOPREFIX);
    if (!prefixes) return text;
    std::wstring drawn;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == L'&' && i + 1 < text.size()) ++i;
        drawn += text[i];
    }
    return drawn;
}

// The checks every window takes: its controls inside the client area, in the
// form's font at this scale, and each text inside its control.
void ExpectWholeAndReadable(HWND window) {
    const RECT client = ClientRectOf(window);
    const int fontHeight = ui::ScreenScale()(ui::kFormFontHeight);
    for (HWND control : Children(window)) {
        const std::string name = os::Narrow(TextOf(control)) + " (" + os::Narrow(ClassOf(control)) + ")";
        const RECT r = RectInParent(control);
        EXPECT_TRUE(r.left >= 0 && r.top >= 0 && r.right <= client.right && r.bottom <= client.bottom)
            << name << " at " << Show(r) << " lies outside the client area " << Show(client);

        const std::wstring cls = ClassOf(control);
        const auto font = reinterpret_cast<HFONT>(SendMessageW(control, WM_GETFONT, 0, 0));
        if (!font) continue;  // the banner and the icon: pictures
        EXPECT_EQ(FontOf(control).lfHeight, fontHeight) << name;

        const ui::WindowDc dc(control);
        const ui::SelectObjectScope select(dc.get(), font);
        TEXTMETRICW tm{};
        GetTextMetricsW(dc.get(), &tm);
        const RECT inside = ClientRectOf(control);
        if (cls == L"Button") {
            const std::wstring text = Drawn(control);
            SIZE extent{};
            GetTextExtentPoint32W(dc.get(), text.c_str(), static_cast<int>(text.size()), &extent);
            // Room for the button's edges on either side.
            EXPECT_LE(extent.cx + 2 * GetSystemMetrics(SM_CXEDGE), inside.right) << name;
            EXPECT_LE(extent.cy, inside.bottom) << name;
        } else if (cls == L"Static") {
            // Drawn with DrawText, wrapped at the control's width.
            const std::wstring text = Drawn(control);
            RECT need{0, 0, inside.right, 0};
            DrawTextW(dc.get(), text.c_str(), -1, &need, DT_CALCRECT | DT_WORDBREAK | DT_EXPANDTABS | DT_NOPREFIX);
            EXPECT_LE(need.right, inside.right) << name;
            EXPECT_LE(need.bottom, inside.bottom) << name;
        } else if (cls == L"ListBox") {
            EXPECT_GE(SendMessageW(control, LB_GETITEMHEIGHT, 0, 0), tm.tmHeight) << name << ": its rows";
        } else {  // an edit box, a drop-down list: one line of text
            EXPECT_GE(inside.bottom, tm.tmHeight) << name;
        }
    }
}

// A window's controls are its table's rows, each found by its own ID.
void ExpectIdsOfItsOwn(HWND window, const std::vector<int>& ids) {
    std::set<int> seen;
    for (int id : ids) {
        EXPECT_GE(id, ui::kFirstControlId) << "ID " << id;
        EXPECT_TRUE(seen.insert(id).second) << "ID " << id << " taken twice";
        EXPECT_TRUE(GetDlgItem(window, id)) << "no control with ID " << id;
    }
    EXPECT_EQ(Children(window).size(), ids.size()) << "controls outside the table";
}

template <class F>
void ExpectAsTable(const ui::Form& form, const ui::FormDef<F>& def) {
    const RECT client = ClientRectOf(form.Handle());
    ExpectNear(client.right, def.width, "client width", form.Handle());
    ExpectNear(client.bottom, def.height, "client height", form.Handle());
    std::vector<int> ids;
    for (const ui::ControlDef<F>& c : def.controls) {
        ids.push_back(c.id);
        const HWND control = testsupport::ControlOf(form.Handle(), def, c.member);
        const bool label = std::holds_alternative<ui::Label * F::*>(c.member);
        ExpectPlaced(control, label ? Expected{c.left, c.top, {}, {}} : Expected{c.left, c.top, c.width, c.height});
    }
    ExpectIdsOfItsOwn(form.Handle(), ids);
    ExpectWholeAndReadable(form.Handle());
}

// A text that names a button of its window in brackets ("[自動検索] では")
// names it as the button reads, without the '&' of an underlined letter: a
// caption changed in its table alone fails here, naming the button.
template <class F>
void ExpectButtonsNamedAsTheyRead(const std::wstring& text, const ui::FormDef<F>& def) {
    std::set<std::wstring> captions;
    for (const ui::ControlDef<F>& c : def.controls) {
        if (!std::holds_alternative<ui::Button * F::*>(c.member)) continue;
        std::wstring caption;
        for (const wchar_t* p = c.caption; *p; ++p) {
            if (*p != L'&') caption += *p;
        }
        captions.insert(caption);
    }
    for (std::size_t open = text.find(L'['); open != std::wstring::npos; open = text.find(L'[', open + 1)) {
        const std::size_t close = text.find(L']', open);
        ASSERT_NE(close, std::wstring::npos) << os::Narrow(text);
        const std::wstring named = text.substr(open + 1, close - open - 1);
        std::string buttons;
        for (const std::wstring& c : captions) buttons += " 「" + os::Narrow(c) + "」";
        EXPECT_TRUE(captions.count(named))
            << "「" << os::Narrow(text) << "」 names the button 「" << os::Narrow(named) << "」, but the buttons of 「"
            << os::Narrow(def.caption) << "」 read" << buttons;
    }
}

// The inspection waiting for the next modal window's loop (InspectModal).
const std::function<void(HWND)>* g_pendingInspection = nullptr;

void CALLBACK InspectTheModalWindow(HWND, UINT, UINT_PTR id, DWORD) {
    KillTimer(nullptr, id);
    ui::Form* modal = ui::App().ModalForm();
    if (!modal || !g_pendingInspection) {
        ADD_FAILURE() << "no modal window";
        return;
    }
    (*g_pendingInspection)(modal->Handle());
    g_pendingInspection = nullptr;
    PostMessageW(modal->Handle(), WM_CLOSE, 0, 0);
}

// Runs `show` (a modal window) and, once its loop runs, `inspect` on the
// window, which is then closed.
void InspectModal(const std::function<void()>& show, const std::function<void(HWND)>& inspect) {
    g_pendingInspection = &inspect;
    ASSERT_NE(SetTimer(nullptr, 0, 10, InspectTheModalWindow), 0u);
    show();
    EXPECT_EQ(g_pendingInspection, nullptr) << "the window was never inspected";
    g_pendingInspection = nullptr;
}

class AtThisScale : public testing::Test {
protected:
    static void SetUpTestSuite() { ui::App().Initialize({L"LayoutTestForm", L"LayoutTestImage"}); }
};

TEST_F(AtThisScale, TheScreenIsAtTheRowsSettings) {
    EXPECT_EQ(ui::ScreenScale().Dpi(), g_dpi) << "the program is not DPI-aware, or the setting did not take";
    // Windows 10's caption is 22 pixels at 96 dpi, Wine's own 18.
    const int caption = GetSystemMetrics(SM_CYCAPTION);
    if (g_windows10Frame) {
        EXPECT_GE(caption, Scaled(22)) << "Windows 10's frame is not in force";
    } else {
        EXPECT_LT(caption, Scaled(22));
    }
}

TEST_F(AtThisScale, UpdateWindow) {
    install::WriteGameDir(L"C:\\");  // a recorded folder: the window shows without asking
    shell::UpdateWindow window;
    window.Show();
    ExpectAsTable(window, shell::UpdateWindow::kLayout);
    // The window's own DPI: a window Windows (or Wine 10) stretches has 96.
    using GetDpiForWindowFn = UINT(WINAPI*)(HWND);
    const auto getDpiForWindow = reinterpret_cast<GetDpiForWindowFn>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"user32.dll"), "GetDpiForWindow")));
    ASSERT_TRUE(getDpiForWindow);
    EXPECT_EQ(getDpiForWindow(window.Handle()), UINT(g_dpi)) << "the window is stretched";

    // The banner: the gradient over its scaled height, in the rightmost
    // column, where no text reaches.
    const ui::Canvas& canvas = window.banner->GetCanvas();
    const testsupport::Snapshot banner(canvas.Dc(), POINT{0, 0}, canvas.Width(), canvas.Height());
    const int w = banner.Width(), h = banner.Height();
    for (int y : {0, h / 2, h - 1}) {
        EXPECT_EQ(banner.At(w - 1, y), RGB(0, 0, ((h - y) * 255) / h)) << "row " << y;
    }
    // Its text: white, from the first line's cell (10 to 26 at 96 dpi) to the
    // last one's (170 to 186), and clear of the right edge.
    int top = h, bottom = -1, right = -1;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            if (banner.At(x, y) != RGB(255, 255, 255)) continue;
            top = std::min(top, y);
            bottom = std::max(bottom, y);
            right = std::max(right, x);
        }
    }
    EXPECT_GE(top, Scaled(10) - 1);
    EXPECT_LT(top, Scaled(26));
    EXPECT_GT(bottom, Scaled(170));
    EXPECT_LE(bottom, Scaled(186) + 1);
    EXPECT_LT(right, w - Scaled(2)) << "a banner line reaches its edge";
    window.Close();
}

TEST_F(AtThisScale, FolderDialog) {
    install::FolderDialog dialog;
    ExpectAsTable(dialog, install::FolderDialog::kLayout);
}

// Needs no window: the parent runs it.
TEST(Texts, NameTheButtonsAsTheyRead) {
    using install::FolderDialog;
    for (const ui::ControlDef<FolderDialog>& c : FolderDialog::kLayout.controls) {
        ExpectButtonsNamedAsTheyRead(c.caption, FolderDialog::kLayout);
    }
    ExpectButtonsNamedAsTheyRead(shell::BannerText(), shell::UpdateWindow::kLayout);
}

TEST_F(AtThisScale, DirectoryChooser) {
    const install::ChooserLayout& l = install::kChooserLayout;
    const auto corner = [](const install::ChooserLabel& c) {
        return std::pair{c.id, Expected{c.corner.x, c.corner.y, {}, {}}};
    };
    const auto whole = [](const install::ChooserControl& c) {
        const RECT& r = c.bounds;
        return std::pair{c.id, Expected{r.left, r.top, r.right - r.left, r.bottom - r.top}};
    };
    const RECT& d = l.drives.bounds;
    const std::pair<int, Expected> expected[] = {
        corner(l.nameLabel),   whole(l.edit),
        corner(l.treeLabel),   whole(l.tree),
        corner(l.filesLabel),  whole(l.files),
        corner(l.drivesLabel), {l.drives.id, {d.left, d.top, d.right - d.left, {}}},
        whole(l.ok),           whole(l.cancel),
        whole(l.help),
    };
    std::wstring folder = L"C:\\windows";
    InspectModal([&] { install::SelectDirectory(folder); },
                 [&](HWND chooser) {
                     const RECT client = ClientRectOf(chooser);
                     ExpectNear(client.right, l.client.cx, "client width", chooser);
                     ExpectNear(client.bottom, l.client.cy, "client height", chooser);
                     std::vector<int> ids;
                     for (const auto& [id, e] : expected) {
                         ids.push_back(id);
                         const HWND control = GetDlgItem(chooser, id);
                         EXPECT_TRUE(control) << "no control with ID " << id;
                         if (control) ExpectPlaced(control, e);
                     }
                     ExpectIdsOfItsOwn(chooser, ids);
                     ExpectWholeAndReadable(chooser);
                 });
}

// The information and confirmation boxes lay themselves out from their
// font, so they take the checks of every window but no table.
TEST_F(AtThisScale, MessageBoxes) {
    const struct {
        const wchar_t* text;
        ui::DlgType type;
        std::initializer_list<ui::DlgButton> buttons;
    } boxes[] = {
        {L"アップデート完了しました", ui::DlgType::Information, {ui::DlgButton::Ok}},
        {L"一覧のフォルダをダブルクリックすると、そのフォルダを開きます。"
         L"ディレクトリ名に直接入力することもできます。[OK] で決定します。",
         ui::DlgType::Information,
         {ui::DlgButton::Ok}},
        {L"指定されたディレクトリが存在しません。作成しますか？",
         ui::DlgType::Confirmation,
         {ui::DlgButton::Yes, ui::DlgButton::No}},
        {L"中止します", ui::DlgType::Information, {ui::DlgButton::Abort}},
    };
    for (const auto& box : boxes) {
        SCOPED_TRACE(os::Narrow(box.text));
        InspectModal([&] { ui::MessageDlg(box.text, box.type, box.buttons); },
                     [&](HWND window) {
                         // Its controls by their IDs, the buttons reading their captions.
                         std::vector<int> ids = {ui::kDlgIconId, ui::kDlgTextId};
                         EXPECT_EQ(TextOf(GetDlgItem(window, ui::kDlgTextId)), box.text);
                         for (ui::DlgButton b : box.buttons) {
                             const ui::DlgButtonDef& def = ui::DefOf(b);
                             ids.push_back(def.id);
                             EXPECT_EQ(TextOf(GetDlgItem(window, def.id)), def.caption) << "ID " << def.id;
                         }
                         ExpectIdsOfItsOwn(window, ids);
                         ExpectWholeAndReadable(window);
                     });
    }
}

}  // namespace

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg.rfind("--child-dpi=", 0) == 0) g_dpi = std::stoi(arg.substr(12));
        if (arg == "--windows10-frame") g_windows10Frame = true;
    }
    // The parent runs the rows and the texts, each child the windows.
    if (g_dpi) {
        testing::GTEST_FLAG(filter) = "AtThisScale.*";
    } else if (testing::GTEST_FLAG(filter) == "*") {
        testing::GTEST_FLAG(filter) = "Rows/Scales.*:Texts.*";
    }
    return RUN_ALL_TESTS();
}

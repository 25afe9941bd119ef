// The program's windows at every display scale. Wine reads the screen's DPI
// (LogPixels) and the frame's metrics (WindowMetrics) from the user's settings
// when a process starts, so each row of the table below sets them and runs
// this program again (--child-dpi=N), which builds every window at that scale
// and checks it: the client area and each control are the layout table's
// times DPI / 96 (within a pixel), every text fits its control as measured in
// the control's own font, and nothing lies outside the client area. The
// program carries SETUP.EXE's manifest, and so its DPI awareness: every
// window must report itself per-monitor aware.
//
// A window that moves to a monitor of another DPI gets WM_DPICHANGED. Wine
// has one DPI for every monitor, so a child started at 96 dpi sends each
// window the changes 96 -> 144 -> 120 -> 96 as Windows sends them, and takes
// the same checks after each; and every window after each change must be as
// a child started at that DPI builds it: client area, controls, fonts, rows
// and the banner's pixels (--geometry: each child writes them to a file).
//
// The test runs in a Wine prefix of its own: the settings it changes would
// change every window of the tests running beside it. Its screen must be as
// large as 1024 x 768 at 200 %, as a screen set to that scale is.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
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

// The monitor's DPI, where Wine keeps one of its own: Wine 10 gives its
// display source the DPI of the process that first set up the displays (the
// "Dpi" of the source's key, read by each process as it starts), and a
// per-monitor aware window takes that, whatever LogPixels says now. A row
// puts its DPI there too, as a player's display settings would, and the old
// value back after. Wine 8 has no such value: nothing to do there.
class MonitorDpi {
public:
    explicit MonitorDpi(int dpi) {
        wchar_t device[MAX_PATH];
        DWORD size = sizeof device;
        if (RegGetValueW(HKEY_LOCAL_MACHINE, L"HARDWARE\\DEVICEMAP\\VIDEO", L"\\Device\\Video0", RRF_RT_REG_SZ, nullptr,
                         device, &size) != ERROR_SUCCESS) {
            return;
        }
        const wchar_t kMachine[] = L"\\Registry\\Machine\\";
        const std::size_t machine = std::size(kMachine) - 1;
        if (_wcsnicmp(device, kMachine, machine) != 0) return;
        for (std::wstring key :
             {L"System\\CurrentControlSet\\Hardware Profiles\\Current\\" + std::wstring(device + machine),
              std::wstring(device + machine)}) {
            size = sizeof old_;
            if (RegGetValueW(HKEY_LOCAL_MACHINE, key.c_str(), L"Dpi", RRF_RT_REG_DWORD, nullptr, &old_, &size) !=
                ERROR_SUCCESS) {
                continue;
            }
            key_ = key;
            const DWORD value = static_cast<DWORD>(dpi);
            EXPECT_EQ(RegSetKeyValueW(HKEY_LOCAL_MACHINE, key_.c_str(), L"Dpi", REG_DWORD, &value, sizeof value),
                      ERROR_SUCCESS)
                << "the monitor's DPI";
            return;
        }
    }
    ~MonitorDpi() {
        if (!key_.empty()) RegSetKeyValueW(HKEY_LOCAL_MACHINE, key_.c_str(), L"Dpi", REG_DWORD, &old_, sizeof old_);
    }
    MonitorDpi(const MonitorDpi&) = delete;
    MonitorDpi& operator=(const MonitorDpi&) = delete;

private:
    std::wstring key_;  // empty: no DPI of the monitor's own
    DWORD old_ = 0;
};

std::wstring ThisProgram() {
    wchar_t path[MAX_PATH];
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    return path;
}

// Runs this program as a child at the row's settings with `args`; its exit code.
DWORD RunChildAt(const Row& row, const std::wstring& args) {
    // A screen set to a scale is as large as 1024 x 768 at least at that scale;
    // on a smaller one Wine (as Windows) cuts a larger window down to it.
    const int width = MulDiv(1024, row.dpi, 96), height = MulDiv(768, row.dpi, 96);
    EXPECT_TRUE(GetSystemMetrics(SM_CXSCREEN) >= width && GetSystemMetrics(SM_CYSCREEN) >= height)
        << "the screen is " << GetSystemMetrics(SM_CXSCREEN) << " x " << GetSystemMetrics(SM_CYSCREEN) << "; at "
        << row.dpi << " dpi it must be " << width << " x " << height
        << " at least (scripts/windows-tests.sh gives the layout test a screen of its own)";
    ValueBackup dpi(kDesktop, L"LogPixels");
    std::vector<std::unique_ptr<ValueBackup>> frame;
    for (const auto& metric : kWindows10Frame) {
        frame.push_back(std::make_unique<ValueBackup>(kWindowMetrics, metric.name));
        if (row.windows10Frame) {
            EXPECT_EQ(RegSetKeyValueW(HKEY_CURRENT_USER, kWindowMetrics, metric.name, REG_SZ, metric.value,
                                      static_cast<DWORD>((wcslen(metric.value) + 1) * sizeof(wchar_t))),
                      ERROR_SUCCESS);
        } else {
            RegDeleteKeyValueW(HKEY_CURRENT_USER, kWindowMetrics, metric.name);
        }
    }
    const DWORD value = static_cast<DWORD>(row.dpi);
    EXPECT_EQ(RegSetKeyValueW(HKEY_CURRENT_USER, kDesktop, L"LogPixels", REG_DWORD, &value, sizeof value),
              ERROR_SUCCESS);
    const MonitorDpi monitor(row.dpi);

    // The child writes to this program's own output.
    HANDLE output = nullptr;
    EXPECT_TRUE(DuplicateHandle(GetCurrentProcess(), GetStdHandle(STD_OUTPUT_HANDLE), GetCurrentProcess(), &output, 0,
                                TRUE, DUPLICATE_SAME_ACCESS));
    const os::UniqueKernelHandle outputOwner(output);
    std::wstring childArgs = L"--child-dpi=" + std::to_wstring(row.dpi) + args;
    if (row.windows10Frame) childArgs += L" --windows10-frame";
    ChildProcess child(ThisProgram(), childArgs, {}, L"", output);
    // Every window, and under an emulated machine: minutes rather than seconds.
    return child.WaitForExit(std::chrono::minutes(4)).value_or(DWORD(-1));
}

class Scales : public testing::TestWithParam<Row> {};

TEST_P(Scales, EveryWindowIsLaidOutAtTheScreensScale) {
    const Row row = GetParam();
    EXPECT_EQ(RunChildAt(row, L""), 0u) << "the windows at " << row.dpi << " dpi: see the child's failures above";
}

INSTANTIATE_TEST_SUITE_P(Rows, Scales,
                         testing::Values(Row{96, false}, Row{120, false}, Row{144, false}, Row{192, false},
                                         Row{96, true}, Row{120, true}),
                         RowName);

// What a child wrote with --geometry: each window's blocks in order, each
// headed "== <window> @ <dpi>".
struct Block {
    std::string window;
    int dpi;
    std::string geometry;
};

std::vector<Block> ReadBlocks(const std::wstring& path) {
    std::vector<Block> blocks;
    std::ifstream in(os::Narrow(path));
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("== ", 0) == 0) {
            const auto at = line.rfind(" @ ");
            blocks.push_back({line.substr(3, at - 3), std::stoi(line.substr(at + 3)), ""});
        } else if (!blocks.empty()) {
            blocks.back().geometry += line + "\n";
        }
    }
    return blocks;
}

std::wstring TempFile(const wchar_t* name) {
    wchar_t folder[MAX_PATH];
    GetTempPathW(MAX_PATH, folder);
    return std::wstring(folder) + name;
}

TEST(DpiChanges, EveryWindowAfterEachChangeIsAsAtAFreshStart) {
    const int kChanges[] = {144, 120, 96};
    const std::wstring file = TempFile(L"layout-changed.txt");
    DeleteFileW(file.c_str());
    std::wstring changes;
    for (int dpi : kChanges) changes += (changes.empty() ? L"" : L",") + std::to_wstring(dpi);
    ASSERT_EQ(RunChildAt(Row{96, false}, L" \"--geometry=" + file + L"\" --dpi-changes=" + changes), 0u)
        << "the changes of DPI: see the child's failures above";
    const std::vector<Block> changed = ReadBlocks(file);
    DeleteFileW(file.c_str());
    ASSERT_FALSE(changed.empty());
    ASSERT_EQ(changed.size() % (std::size(kChanges) + 1), 0u);

    // A fresh start at 96 dpi is the changing child's own start.
    std::map<std::pair<std::string, int>, std::string> fresh;
    for (std::size_t i = 0; i < changed.size(); i += std::size(kChanges) + 1) {
        fresh[{changed[i].window, 96}] = changed[i].geometry;
    }
    for (int dpi : {144, 120}) {
        const std::wstring freshFile = TempFile((L"layout-fresh-" + std::to_wstring(dpi) + L".txt").c_str());
        DeleteFileW(freshFile.c_str());
        ASSERT_EQ(RunChildAt(Row{dpi, false}, L" \"--geometry=" + freshFile + L"\""), 0u)
            << "the fresh start at " << dpi << " dpi";
        for (const Block& b : ReadBlocks(freshFile)) fresh[{b.window, b.dpi}] = b.geometry;
        DeleteFileW(freshFile.c_str());
    }

    // Each window: at 96, then after each change.
    for (std::size_t i = 0; i < changed.size(); ++i) {
        const Block& b = changed[i];
        const std::size_t step = i % (std::size(kChanges) + 1);
        if (step == 0) continue;
        EXPECT_EQ(b.dpi, kChanges[step - 1]) << b.window;
        const auto it = fresh.find({b.window, b.dpi});
        ASSERT_NE(it, fresh.end()) << b.window << " at " << b.dpi << " dpi: no fresh start to compare with";
        EXPECT_EQ(b.geometry, it->second) << b.window << " at " << b.dpi << " dpi, after a change (left), and at a "
                                          << "fresh start (right)";
    }
}

// --- The child: the windows at this process's scale ---------------------------

int g_dpi = 0;                  // the row's DPI; 0 in the parent
bool g_windows10Frame = false;  // the row set Windows 10's frame
std::string g_geometryFile;     // --geometry: where the windows' geometry goes
std::vector<int> g_dpiChanges;  // --dpi-changes: sent to each window in turn
int g_layoutDpi = 0;            // the DPI the windows are laid out at now: the row's, or the last change's

// Where a length of the table lands at the current DPI, unrounded.
double Scaled(int length) { return length * g_layoutDpi / 96.0; }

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
        << ", table " << *length << " x " << g_layoutDpi << " / 96";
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

// The window's awareness as the system reports it from outside the program:
// per-monitor (DPI_AWARENESS_PER_MONITOR_AWARE).
void ExpectPerMonitorAware(HWND window) {
    const HMODULE user32 = GetModuleHandleW(L"user32.dll");
    using ContextFn = DPI_AWARENESS_CONTEXT(WINAPI*)(HWND);
    using AwarenessFn = DPI_AWARENESS(WINAPI*)(DPI_AWARENESS_CONTEXT);
    const auto context =
        reinterpret_cast<ContextFn>(reinterpret_cast<void*>(GetProcAddress(user32, "GetWindowDpiAwarenessContext")));
    const auto awareness = reinterpret_cast<AwarenessFn>(
        reinterpret_cast<void*>(GetProcAddress(user32, "GetAwarenessFromDpiAwarenessContext")));
    ASSERT_TRUE(context && awareness);
    EXPECT_EQ(awareness(context(window)), DPI_AWARENESS_PER_MONITOR_AWARE);
}

// The checks every window takes: per-monitor aware, its controls inside the
// client area, in the form's font at the current scale, and each text inside
// its control.
void ExpectWholeAndReadable(HWND window) {
    ExpectPerMonitorAware(window);
    const RECT client = ClientRectOf(window);
    const int fontHeight = ui::Scale(g_layoutDpi)(ui::kFormFontHeight);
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

// The banner: the gradient over its scaled height, in the rightmost column,
// where no text reaches; its text white, from the first line's cell (10 to 26
// at 96 dpi) to the last one's (170 to 186), and clear of the right edge.
void ExpectBanner(shell::UpdateWindow& window) {
    const ui::Canvas& canvas = window.banner->GetCanvas();
    const testsupport::Snapshot banner(canvas.Dc(), POINT{0, 0}, canvas.Width(), canvas.Height());
    const int w = banner.Width(), h = banner.Height();
    for (int y : {0, h / 2, h - 1}) {
        EXPECT_EQ(banner.At(w - 1, y), RGB(0, 0, ((h - y) * 255) / h)) << "row " << y;
    }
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
}

// Needs no window: the parent runs it.
TEST(Texts, NameTheButtonsAsTheyRead) {
    using install::FolderDialog;
    for (const ui::ControlDef<FolderDialog>& c : FolderDialog::kLayout.controls) {
        ExpectButtonsNamedAsTheyRead(c.caption, FolderDialog::kLayout);
    }
    ExpectButtonsNamedAsTheyRead(shell::BannerText(), shell::UpdateWindow::kLayout);
}

void ExpectChooserAsLayout(HWND chooser) {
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
    for (const install::ChooserControl* list : {&l.tree, &l.files}) {
        EXPECT_EQ(SendMessageW(GetDlgItem(chooser, list->id), LB_GETITEMHEIGHT, 0, 0),
                  ui::Scale(g_layoutDpi)(l.itemHeight))
            << "the rows of list " << list->id;
    }
    ExpectWholeAndReadable(chooser);
}

// The information and confirmation boxes lay themselves out from their
// font, so they take the checks of every window but no table.
struct Box {
    const wchar_t* text;
    ui::DlgType type;
    std::initializer_list<ui::DlgButton> buttons;
};
const Box kBoxes[] = {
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

// Its controls by their IDs, the buttons reading their captions.
void ExpectBoxAsMade(HWND window, const Box& box) {
    std::vector<int> ids = {ui::kDlgIconId, ui::kDlgTextId};
    EXPECT_EQ(TextOf(GetDlgItem(window, ui::kDlgTextId)), box.text);
    for (ui::DlgButton b : box.buttons) {
        const ui::DlgButtonDef& def = ui::DefOf(b);
        ids.push_back(def.id);
        EXPECT_EQ(TextOf(GetDlgItem(window, def.id)), def.caption) << "ID " << def.id;
    }
    ExpectIdsOfItsOwn(window, ids);
    ExpectWholeAndReadable(window);
}

// Each of the program's windows in turn, made (and shown) as the program
// makes it: `visit` runs while it is up, with the checks it takes at the
// current DPI.
using Checks = std::function<void(HWND)>;
// `banner`: the update window's, null for the other windows.
using Visit = std::function<void(const std::string& name, HWND window, const Checks& checks, ui::Image* banner)>;

void ForEachWindow(const Visit& visit) {
    {
        install::WriteGameDir(L"C:\\");  // a recorded folder: the window shows without asking
        shell::UpdateWindow window;
        window.Show();
        visit(
            "update window", window.Handle(),
            [&](HWND) {
                ExpectAsTable(window, shell::UpdateWindow::kLayout);
                ExpectBanner(window);
            },
            window.banner);
        window.Close();
    }
    {
        install::FolderDialog dialog;
        visit(
            "folder dialog", dialog.Handle(), [&](HWND) { ExpectAsTable(dialog, install::FolderDialog::kLayout); },
            nullptr);
    }
    std::wstring folder = L"C:\\windows";
    InspectModal([&] { install::SelectDirectory(folder); },
                 [&](HWND chooser) { visit("directory chooser", chooser, ExpectChooserAsLayout, nullptr); });
    for (std::size_t i = 0; i < std::size(kBoxes); ++i) {
        const Box& box = kBoxes[i];
        InspectModal([&] { ui::MessageDlg(box.text, box.type, box.buttons); },
                     [&](HWND window) {
                         visit(
                             "message box " + std::to_string(i + 1), window, [&](HWND w) { ExpectBoxAsMade(w, box); },
                             nullptr);
                     });
    }
}

class AtThisScale : public testing::Test {
protected:
    static void SetUpTestSuite() {
        static bool initialized = false;
        if (!initialized) ui::App().Initialize({L"LayoutTestForm", L"LayoutTestImage"});
        initialized = true;
    }
};

TEST_F(AtThisScale, TheScreenIsAtTheRowsSettings) {
    EXPECT_EQ(ui::ScaleOf(nullptr).Dpi(), g_dpi) << "the program is not DPI-aware, or the setting did not take";
    // Windows 10's caption is 22 pixels at 96 dpi, Wine's own 18.
    const int caption = GetSystemMetrics(SM_CYCAPTION);
    if (g_windows10Frame) {
        EXPECT_GE(caption, Scaled(22)) << "Windows 10's frame is not in force";
    } else {
        EXPECT_LT(caption, Scaled(22));
    }
}

TEST_F(AtThisScale, EveryWindow) {
    ForEachWindow([](const std::string& name, HWND window, const Checks& checks, ui::Image*) {
        SCOPED_TRACE(name);
        // The window's own DPI: a window Windows (or Wine 10) stretches has 96.
        using GetDpiForWindowFn = UINT(WINAPI*)(HWND);
        const auto getDpiForWindow = reinterpret_cast<GetDpiForWindowFn>(
            reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"user32.dll"), "GetDpiForWindow")));
        ASSERT_TRUE(getDpiForWindow);
        EXPECT_EQ(getDpiForWindow(window), UINT(g_dpi)) << "the window is stretched";
        checks(window);
    });
}

// --- The child of the DPI changes: each window's geometry after each ----------

// A length of the current DPI from one at the previous DPI, as Windows scales
// a window's rectangle for its suggestion.
int Rescaled(int length, int from, int to) { return MulDiv(length, to, from); }

// WM_DPICHANGED as Windows sends it: the new DPI across and down, and the
// rectangle it suggests, the window's rescaled, on a monitor to the right.
// The window must take the suggested place.
void SendDpiChange(HWND window, int dpi) {
    const RECT r = testsupport::WindowRectOf(window);
    const int left = r.left + 40, top = r.top + 30;
    RECT suggested{left, top, left + Rescaled(r.right - r.left, g_layoutDpi, dpi),
                   top + Rescaled(r.bottom - r.top, g_layoutDpi, dpi)};
    SendMessageW(window, WM_DPICHANGED, MAKEWPARAM(dpi, dpi), reinterpret_cast<LPARAM>(&suggested));
    g_layoutDpi = dpi;
    const RECT now = testsupport::WindowRectOf(window);
    EXPECT_EQ(now.left, left) << "the window did not take the suggested place";
    EXPECT_EQ(now.top, top) << "the window did not take the suggested place";
}

// What a fresh start and a change of DPI must agree on: the client area and,
// control by control, its class, place, font and rows; the banner's pixels.
std::string Geometry(HWND window, ui::Image* banner) {
    std::ostringstream g;
    const RECT client = ClientRectOf(window);
    g << "client " << client.right << " x " << client.bottom << "\n";
    for (HWND control : Children(window)) {
        g << os::Narrow(ClassOf(control)) << " " << Show(RectInParent(control)) << " font " << FontOf(control).lfHeight;
        if (ClassOf(control) == L"ListBox") g << " rows " << SendMessageW(control, LB_GETITEMHEIGHT, 0, 0);
        g << "\n";
    }
    if (banner) {  // its picture as it is now: a change of DPI makes it anew
        const ui::Canvas& canvas = banner->GetCanvas();
        const testsupport::Snapshot pixels(canvas.Dc(), POINT{0, 0}, canvas.Width(), canvas.Height());
        std::uint32_t hash = 2166136261u;  // FNV-1a
        for (int y = 0; y < pixels.Height(); ++y) {
            for (int x = 0; x < pixels.Width(); ++x) hash = (hash ^ pixels.At(x, y)) * 16777619u;
        }
        g << "banner " << pixels.Width() << " x " << pixels.Height() << " pixels " << hash << "\n";
    }
    return g.str();
}

class AfterDpiChanges : public AtThisScale {};

TEST_F(AfterDpiChanges, EveryWindowsGeometry) {
    std::string out;
    ForEachWindow([&](const std::string& name, HWND window, const Checks& checks, ui::Image* banner) {
        g_layoutDpi = g_dpi;
        out += "== " + name + " @ " + std::to_string(g_layoutDpi) + "\n" + Geometry(window, banner);
        for (int dpi : g_dpiChanges) {
            SCOPED_TRACE(name + " after the change to " + std::to_string(dpi) + " dpi");
            SendDpiChange(window, dpi);
            checks(window);
            out += "== " + name + " @ " + std::to_string(g_layoutDpi) + "\n" + Geometry(window, banner);
        }
        g_layoutDpi = g_dpi;
    });
    std::ofstream(g_geometryFile, std::ios::binary) << out;
}

}  // namespace

// --- A picture of the update window after a change of DPI ---------------------

std::string g_pictureFile;  // --picture: a 24-bit BMP of the window's client area as on screen
int g_pictureDpi = 0;       // --picture-dpi: the DPI sent to it first

void WriteBmp(const std::string& path, HDC source, const RECT& r) {
    const int w = r.right - r.left, h = r.bottom - r.top;
    BITMAPINFO info{};
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), w, h, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    const ui::UniqueBitmap bitmap(CreateDIBSection(source, &info, DIB_RGB_COLORS, &bits, nullptr, 0));
    ASSERT_TRUE(bitmap);
    const ui::UniqueMemoryDc dc(CreateCompatibleDC(source));
    {
        const ui::SelectObjectScope select(dc.get(), bitmap.get());
        BitBlt(dc.get(), 0, 0, w, h, source, r.left, r.top, SRCCOPY);
    }
    GdiFlush();
    const DWORD stride = (static_cast<DWORD>(w) * 3 + 3) & ~3u, size = stride * static_cast<DWORD>(h);
    BITMAPFILEHEADER file{0x4D42, static_cast<DWORD>(sizeof(BITMAPFILEHEADER) + sizeof(BITMAPINFOHEADER) + size), 0, 0,
                          sizeof(BITMAPFILEHEADER) + sizeof(BITMAPINFOHEADER)};
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(&file), sizeof file);
    out.write(reinterpret_cast<const char*>(&info.bmiHeader), sizeof info.bmiHeader);
    out.write(static_cast<const char*>(bits), size);
    EXPECT_TRUE(out.good()) << path;
}

// Its client area: Wine draws the frame, where there is one, still at the
// DPI it started at, since it made no change of DPI itself.
TEST_F(AfterDpiChanges, PictureOfTheUpdateWindow) {
    ASSERT_EQ(ui::ScaleOf(nullptr).Dpi(), g_dpi) << "the prefix is not at the DPI the picture starts from";
    install::WriteGameDir(L"C:\\");
    shell::UpdateWindow window;
    window.Show();
    SendDpiChange(window.Handle(), g_pictureDpi);
    ui::App().ProcessMessages();
    RedrawWindow(window.Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    Sleep(1000);  // the X server's last drawing
    ui::App().ProcessMessages();
    RECT client = ClientRectOf(window.Handle());
    MapWindowPoints(window.Handle(), nullptr, reinterpret_cast<POINT*>(&client), 2);
    const ui::WindowDc screen(nullptr);
    WriteBmp(g_pictureFile, screen.get(), client);
    window.Close();
}

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg.rfind("--child-dpi=", 0) == 0) g_dpi = std::stoi(arg.substr(12));
        if (arg == "--windows10-frame") g_windows10Frame = true;
        if (arg.rfind("--geometry=", 0) == 0) g_geometryFile = arg.substr(11);
        if (arg.rfind("--picture=", 0) == 0) g_pictureFile = arg.substr(10);
        if (arg.rfind("--picture-dpi=", 0) == 0) g_pictureDpi = std::stoi(arg.substr(14));
        if (arg.rfind("--dpi-changes=", 0) == 0) {
            std::istringstream list(arg.substr(14));
            for (std::string dpi; std::getline(list, dpi, ',');) g_dpiChanges.push_back(std::stoi(dpi));
        }
    }
    g_layoutDpi = g_dpi;
    // The parent runs the rows, the changes of DPI and the texts, each child
    // the windows or their geometry.
    if (g_dpi) {
        testing::GTEST_FLAG(filter) = !g_pictureFile.empty()    ? "AfterDpiChanges.PictureOfTheUpdateWindow"
                                      : !g_geometryFile.empty() ? "AfterDpiChanges.EveryWindowsGeometry"
                                                                : "AtThisScale.*";
    } else if (testing::GTEST_FLAG(filter) == "*") {
        testing::GTEST_FLAG(filter) = "Rows/Scales.*:DpiChanges.*:Texts.*";
    }
    return RUN_ALL_TESTS();
}

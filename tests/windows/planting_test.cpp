// DLL planting: DLLs named like system DLLs that are not KnownDLLs, placed
// beside the program in its folder and made native-first for Wine, each
// leaving a marker when loaded. SETUP.EXE, started, updating and closed, must
// load none of them beyond what a minimal program loads (Wine's own DLLs pull
// a few in before a program's first line runs).
//
//   planting_test SETUP_EXE BASELINE_EXE PLANTED_DLL_FOLDER
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "os/unicode.h"
#include "product/names.h"
#include "shell/update_window.h"
#include "tests/windows/support/files.h"
#include "tests/windows/support/process.h"
#include "tests/windows/support/registry.h"
#include "tests/windows/support/setup_exe.h"
#include "tests/windows/support/ui.h"

namespace {

using namespace testsupport;

std::wstring g_setup, g_baseline, g_planted;

// Copies every planted DLL into `dir`; returns the override list for Wine.
std::wstring Plant(const ScratchFolder& dir) {
    std::wstring overrides;
    for (const std::wstring& name : ListFolder(g_planted)) {
        if (name.size() < 4 || _wcsicmp(name.c_str() + name.size() - 4, L".dll") != 0) continue;
        EXPECT_TRUE(CopyFileW((g_planted + L"\\" + name).c_str(), (dir / name).c_str(), FALSE));
        overrides += (overrides.empty() ? L"" : L",") + name.substr(0, name.size() - 4);
    }
    return L"WINEDLLOVERRIDES=" + overrides + L"=n,b";
}

std::set<std::wstring> Loaded(const ScratchFolder& dir) {
    std::set<std::wstring> loaded;
    for (const std::wstring& name : ListFolder(dir.Path()))
        if (name.size() > 7 && name.compare(name.size() - 7, 7, L".loaded") == 0)
            loaded.insert(name.substr(0, name.size() - 7));
    return loaded;
}

std::string Join(const std::set<std::wstring>& names) {
    std::string out;
    for (const auto& n : names) out += (out.empty() ? "" : " ") + os::Narrow(n);
    return out.empty() ? "(none)" : out;
}

// Runs `exe` (copied into a folder with the planted DLLs) until its window
// `title` is up, lets `act` drive it, and returns the planted DLLs it loaded.
template <typename Act>
std::set<std::wstring> RunPlanted(const std::wstring& exe, const std::wstring& name, const std::wstring& args,
                                  const std::wstring& title, Act&& act) {
    ScratchFolder dir;
    const std::wstring overrides = Plant(dir);
    EXPECT_TRUE(CopyFileW(exe.c_str(), (dir / name).c_str(), FALSE));
    ChildProcess program(dir / name, args, {overrides});
    HWND window = WaitForWindow(program.Id(), title);
    EXPECT_TRUE(window) << os::Narrow(name) << " showed no window";
    if (window) act(program, window);
    if (program.Running()) {
        PostMessageW(window, WM_CLOSE, 0, 0);
        EXPECT_EQ(program.WaitForExit(), 0u) << os::Narrow(name) << " " << os::Narrow(args);
    }
    return Loaded(dir);
}

void Close(ChildProcess&, HWND) {}

TEST(DllPlanting, SetupLoadsNoPlantedDllBeyondAMinimalProgram) {
    // The planting works at all: a careless program picks up a planted DLL.
    const auto careless = RunPlanted(g_baseline, L"baseline.exe", L"--careless", L"baseline", Close);
    ASSERT_EQ(careless.count(L"dwmapi.dll"), 1u) << "planted DLLs are not being loaded; loaded: " << Join(careless);

    const auto baseline = RunPlanted(g_baseline, L"baseline.exe", L"", L"baseline", Close);

    RecordBackup keep;
    ScratchFolder game;
    WriteFileBytes(game / product::kMarkerFile<wchar_t>.text, Bytes(16, 1));
    WriteFileBytes(game / product::kGameExecutable<wchar_t>.text, OldContent(1000));
    SetRecord(game.Path() + L"\\");
    using shell::UpdateWindow;
    const auto setup =
        RunPlanted(g_setup, L"SETUP.EXE", L"", UpdateWindow::kLayout.caption, [](ChildProcess& program, HWND window) {
            // The whole road: the update, its message box, the end.
            Click(ControlOf(window, UpdateWindow::kLayout, &UpdateWindow::startButton));
            HWND done = WaitForWindow(program.Id(), ui::kInformationCaption);
            EXPECT_TRUE(done) << "the update did not complete";
            if (done) Click(ButtonOf(done, ui::DlgButton::Ok));
            EXPECT_TRUE(program.WaitForExit());
        });

    std::set<std::wstring> beyond;
    for (const auto& name : setup)
        if (!baseline.count(name)) beyond.insert(name);
    EXPECT_TRUE(beyond.empty()) << "SETUP.EXE loaded planted " << Join(beyond) << " (a minimal program loads "
                                << Join(baseline) << ")";
    std::printf("planted DLLs loaded by a minimal program: %s; by SETUP.EXE: %s\n", Join(baseline).c_str(),
                Join(setup).c_str());
}

// A Windows 7 without the loader update of 2011 has no
// SetDefaultDllDirectories; there the restriction falls back (see
// os/dll_search.h), and the DLLs that the themed controls load by name come
// from System32 all the same, copies planted beside the program or not.
// Under Wine, dwmapi.dll shows it: Wine's own uxtheme.dll is loaded before
// the program's first line, so a planted one is never picked up.
TEST(DllPlanting, WithoutSetDefaultDllDirectoriesTheThemeDllsComeFromSystem32) {
    const auto careless = RunPlanted(g_baseline, L"baseline.exe", L"--careless", L"baseline", Close);
    ASSERT_EQ(careless.count(L"dwmapi.dll"), 1u) << "planted DLLs are not being loaded; loaded: " << Join(careless);

    // Exit code 0: the restriction did not find the function in a module without it.
    const auto fallback = RunPlanted(g_baseline, L"baseline.exe", L"--fallback", L"baseline", Close);
    EXPECT_EQ(fallback.count(L"dwmapi.dll"), 0u) << "loaded: " << Join(fallback);
    EXPECT_EQ(fallback.count(L"uxtheme.dll"), 0u) << "loaded: " << Join(fallback);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    testing::InitGoogleTest(&argc, argv);
    const auto paths = PathArguments(argc, argv, 3, "planting_test SETUP_EXE BASELINE_EXE PLANTED_DLL_FOLDER");
    g_setup = paths[0];
    g_baseline = paths[1];
    g_planted = paths[2];
    return RUN_ALL_TESTS();
}

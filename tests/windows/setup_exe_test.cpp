// SETUP.EXE as built: what it carries, and the program itself driven from
// outside under Wine (the update, a failed update, the single-instance guard).
//
//   setup_exe_test SETUP_EXE CARRIED_EXE
//
// CARRIED_EXE is the executable the build packed ("-" when it was given a
// ready container).
#include <gtest/gtest.h>

#include <string>

#include "payload/checksum.h"
#include "payload/decoder.h"
#include "payload/memory_stream.h"
#include "payload/payload_info.h"
#include "tests/windows/support/files.h"
#include "tests/windows/support/process.h"
#include "tests/windows/support/record_backup.h"
#include "win/unicode.h"

namespace {

using namespace testsupport;

std::wstring g_setup, g_carried;  // g_carried empty: not known

const wchar_t kWindowTitle[] = L"トルヴェリン・アップデーター";

Bytes CarriedGame();

struct Module {
    explicit Module(const std::wstring& path)
        : handle(LoadLibraryExW(path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE)) {}
    Bytes Resource(const wchar_t* name, const wchar_t* type) const {
        HRSRC info = FindResourceW(handle.get(), name, type);
        if (!info) return {};
        const auto* data = static_cast<const std::uint8_t*>(LockResource(LoadResource(handle.get(), info)));
        return Bytes(data, data + SizeofResource(handle.get(), info));
    }
    win::UniqueModule handle;
};

// The game as SETUP.EXE carries it, decoded.
Bytes CarriedGame() {
    Module setup(g_setup);
    const Bytes container = setup.Resource(L"EXE", MAKEINTRESOURCEW(10));
    payload::MemorySource source(container);
    payload::VectorSink decoded;
    payload::DecodePayload(source, decoded);
    return decoded.bytes;
}

TEST(SetupExe, CarriesTheGameWithItsSizeAndChecksum) {
    Module setup(g_setup);
    ASSERT_TRUE(setup.handle);
    const Bytes info = setup.Resource(L"EXE_INFO", MAKEINTRESOURCEW(10));
    const Bytes game = CarriedGame();
    ASSERT_FALSE(game.empty());
    if (!g_carried.empty()) {
        EXPECT_EQ(game, ReadFileBytes(g_carried));
    }
    const auto record = payload::ParsePayloadInfo(info.data(), info.size());
    ASSERT_TRUE(record);
    EXPECT_EQ(record->size, game.size());
    EXPECT_EQ(record->crc, payload::Crc32(game.data(), game.size()));
}

TEST(SetupExe, ManifestAsksForHighestAvailableCommonControls6AndNoDpiAwareness) {
    Module setup(g_setup);
    const Bytes raw = setup.Resource(MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24));
    const std::string manifest(raw.begin(), raw.end());
    ASSERT_FALSE(manifest.empty());
    for (const char* needed : {"level=\"highestAvailable\"", "name=\"Microsoft.Windows.Common-Controls\" version=\"6.0.0.0\"",
                               "{35138b9a-5d96-4fbd-8e2d-a2440225f93a}", "{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}",
                               "{1f676c76-80e1-4239-95bb-83d0f6d0da78}", "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"})
        EXPECT_NE(manifest.find(needed), std::string::npos) << needed;
    EXPECT_EQ(manifest.find("dpiAware"), std::string::npos);
}

TEST(SetupExe, VersionInformationNamesTheProgram) {
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeW(g_setup.c_str(), &ignored);
    ASSERT_GT(size, 0u);
    std::vector<BYTE> block(size);
    ASSERT_TRUE(GetFileVersionInfoW(g_setup.c_str(), 0, size, block.data()));
    const auto value = [&](const wchar_t* name) {
        wchar_t* text = nullptr;
        UINT length = 0;
        const std::wstring path = std::wstring(L"\\StringFileInfo\\041104b0\\") + name;
        if (!VerQueryValueW(block.data(), path.c_str(), reinterpret_cast<void**>(&text), &length)) return std::wstring();
        return std::wstring(text);
    };
    EXPECT_EQ(value(L"FileDescription"), kWindowTitle);
    EXPECT_EQ(value(L"OriginalFilename"), L"SETUP.EXE");
    EXPECT_EQ(value(L"ProductName"), L"蒼環トルヴェリン");
}

// A game folder with the marker file and an old game executable, recorded.
class GameFolder {
public:
    GameFolder() {
        WriteFileBytes(dir_ / L"MG_DATA.MBL", Bytes(64, 1));
        WriteFileBytes(Target(), old_);
        RecordBackup::Set(dir_.Path() + L"\\");
    }
    std::wstring Target() const { return dir_ / L"TORVELIN.EXE"; }
    const Bytes& Old() const { return old_; }
    const ScratchFolder& Dir() const { return dir_; }

private:
    ScratchFolder dir_;
    Bytes old_ = OldContent(70 * 1024);
};

HWND StartButton(HWND window) {
    for (HWND c = GetWindow(window, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
        if (WindowText(c) == L"アップデート開始") return c;
    return nullptr;
}

TEST(SetupExe, UpdateWritesTheGameTellsTheUserAndEnds) {
    RecordBackup keep;
    GameFolder game;
    ChildProcess setup(g_setup);
    HWND window = WaitForWindow(setup.Id(), L"", kWindowTitle);
    ASSERT_TRUE(window);
    HWND start = StartButton(window);
    ASSERT_TRUE(start);
    ClickButton(start);

    HWND done = WaitForWindow(setup.Id(), L"#32770", L"情報");
    ASSERT_TRUE(done);
    const MessageBoxView view = ReadMessageBox(done);
    EXPECT_EQ(view.text, L"アップデート完了しました");
    EXPECT_EQ(view.buttons, std::vector<std::wstring>{L"OK"});
    EXPECT_EQ(WaitForIconHue(done), IconHue::Blue) << "the information icon";
    EXPECT_EQ(ReadFileBytes(game.Target()), CarriedGame());

    ClickButton(done, IDOK);
    ASSERT_TRUE(setup.WaitForExit(kPatience));
    EXPECT_EQ(setup.ExitCode(), 0u);
    EXPECT_EQ(ListFolder(game.Dir().Path()), (std::set<std::wstring>{L"MG_DATA.MBL", L"TORVELIN.EXE"}));
}

TEST(SetupExe, AFailedUpdateIsShownAndLeavesTheOldGameAndTheWindow) {
    RecordBackup keep;
    GameFolder game;
    SetFileAttributesW(game.Target().c_str(), FILE_ATTRIBUTE_READONLY);
    ChildProcess setup(g_setup);
    HWND window = WaitForWindow(setup.Id(), L"", kWindowTitle);
    ASSERT_TRUE(window);
    HWND start = StartButton(window);
    ASSERT_TRUE(start);
    ClickButton(start);

    HWND box = WaitForWindow(setup.Id(), L"#32770", L"Setup");
    ASSERT_TRUE(box);
    EXPECT_EQ(ReadMessageBox(box).text, L"ファイル " + game.Target() + L" を作成できません.");
    EXPECT_FALSE(IsWindowEnabled(window)) << "the box is modal over the update window";
    ClickButton(box, IDOK);

    // The window stays, its start button disabled; closing it ends the program.
    ASSERT_TRUE(WaitForWindow(setup.Id(), L"", kWindowTitle));
    EXPECT_FALSE(IsWindowEnabled(start));
    PostMessageW(window, WM_CLOSE, 0, 0);
    ASSERT_TRUE(setup.WaitForExit(kPatience));
    EXPECT_EQ(setup.ExitCode(), 0u);
    EXPECT_EQ(ReadFileBytes(game.Target()), game.Old());
    EXPECT_EQ(ListFolder(game.Dir().Path()), (std::set<std::wstring>{L"MG_DATA.MBL", L"TORVELIN.EXE"}));
}

TEST(SetupExe, ASecondCopyEndsAtOnceWithExitCode1) {
    RecordBackup keep;
    GameFolder game;
    ChildProcess first(g_setup);
    HWND window = WaitForWindow(first.Id(), L"", kWindowTitle);
    ASSERT_TRUE(window);

    ChildProcess second(g_setup);
    ASSERT_TRUE(second.WaitForExit(kPatience));
    EXPECT_EQ(second.ExitCode(), 1u);
    EXPECT_TRUE(IsWindowVisible(window)) << "the running copy carries on";

    PostMessageW(window, WM_CLOSE, 0, 0);
    ASSERT_TRUE(first.WaitForExit(kPatience));
    EXPECT_EQ(first.ExitCode(), 0u);

    ChildProcess third(g_setup);  // the guard is free again
    HWND again = WaitForWindow(third.Id(), L"", kWindowTitle);
    ASSERT_TRUE(again);
    PostMessageW(again, WM_CLOSE, 0, 0);
    ASSERT_TRUE(third.WaitForExit(kPatience));
    EXPECT_EQ(third.ExitCode(), 0u);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    testing::InitGoogleTest(&argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: setup_exe_test SETUP_EXE CARRIED_EXE|-\n");
        return 2;
    }
    g_setup = FromHostPath(win::Narrow(argv[1]));
    if (std::wstring(argv[2]) != L"-") g_carried = FromHostPath(win::Narrow(argv[2]));
    return RUN_ALL_TESTS();
}

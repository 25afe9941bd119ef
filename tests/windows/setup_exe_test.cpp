// SETUP.EXE as built: what it carries and how it describes itself. The
// program driven from outside is tests/e2e.
//
//   setup_exe_test SETUP_EXE CARRIED_EXE
//
// CARRIED_EXE is the executable the build packed ("-" when it was given a
// ready container).
#include <gtest/gtest.h>

#include <string>

#include "payload/checksum.h"
#include "payload/payload_info.h"
#include "product/names.h"
#include "tests/windows/support/setup_exe.h"

namespace {

using namespace testsupport;

std::wstring g_setup, g_carried;  // g_carried empty: not known

const wchar_t kWindowTitle[] = L"トルヴェリン・アップデーター";

TEST(SetupExe, CarriesTheGameWithItsSizeAndChecksum) {
    const Bytes info = ResourceOf(g_setup, product::kPayloadInfoResource<wchar_t>.text,
                                  MAKEINTRESOURCEW(product::kPayloadResourceType));
    ASSERT_FALSE(info.empty());
    const Bytes game = CarriedGame(g_setup);
    ASSERT_FALSE(game.empty());
    if (!g_carried.empty()) {
        EXPECT_EQ(game, ReadFileBytes(g_carried));
    }
    const auto record = payload::ParsePayloadInfo(info.data(), info.size());
    ASSERT_TRUE(record);
    EXPECT_EQ(record->size, game.size());
    EXPECT_EQ(record->crc, payload::Crc32(game.data(), game.size()));
}

TEST(SetupExe, ManifestAsksForHighestAvailableCommonControls6AndPerMonitorDpiAwareness) {
    const Bytes raw = ResourceOf(g_setup, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24));
    const std::string manifest(raw.begin(), raw.end());
    ASSERT_FALSE(manifest.empty());
    for (const char* needed :
         {"level=\"highestAvailable\"", "name=\"Microsoft.Windows.Common-Controls\" version=\"6.0.0.0\"",
          "{35138b9a-5d96-4fbd-8e2d-a2440225f93a}", "{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}",
          "{1f676c76-80e1-4239-95bb-83d0f6d0da78}", "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}",
          // Per-monitor where the system has it; system-aware on Windows 7 to 8.1.
          "<dpiAware xmlns=\"http://schemas.microsoft.com/SMI/2005/WindowsSettings\">true</dpiAware>",
          "<dpiAwareness xmlns=\"http://schemas.microsoft.com/SMI/2016/WindowsSettings\">PerMonitorV2, "
          "PerMonitor</dpiAwareness>"})
        EXPECT_NE(manifest.find(needed), std::string::npos) << needed;
}

TEST(SetupExe, VersionInformationNamesTheProgram) {
    EXPECT_EQ(VersionText(g_setup, L"FileDescription"), kWindowTitle);
    EXPECT_EQ(VersionText(g_setup, L"OriginalFilename"), L"SETUP.EXE");
    EXPECT_EQ(VersionText(g_setup, L"ProductName"), L"蒼環トルヴェリン");
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    testing::InitGoogleTest(&argc, argv);
    const auto paths = PathArguments(argc, argv, 2, "setup_exe_test SETUP_EXE CARRIED_EXE|-");
    g_setup = paths[0];
    g_carried = paths[1];
    return RUN_ALL_TESTS();
}

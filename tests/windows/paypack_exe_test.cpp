// paypack.exe as a publisher runs it on Windows: Japanese file names and
// version texts through the UTF-16 command line, OUT replaced through a
// temporary file, failures with exit status 1, one line and nothing left,
// Ctrl-C with no temporary file left and the console's code page put back.
//
//   paypack_exe_test PAYPACK_EXE
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>

#include "os/handle.h"
#include "os/unicode.h"
#include "product/names.h"
#include "tests/windows/support/process.h"
#include "tests/windows/support/setup_exe.h"

namespace {

using namespace testsupport;

std::wstring g_paypack;

// paypack.exe run in `folder`; its messages (UTF-8) in `output`.
Finished RunPaypack(const std::wstring& folder, const std::wstring& args) { return RunToEnd(g_paypack, args, folder); }

class PaypackExe : public ::testing::Test {
protected:
    void SetUp() override { CreateDirectoryW(work.c_str(), nullptr); }
    ScratchFolder scratch;
    std::wstring work = scratch / L"作業";
    std::wstring In(const std::wstring& name) const { return work + L"\\" + name; }
};

TEST_F(PaypackExe, MakesSetupExeWithJapaneseNamesAndTexts) {
    const Bytes game = ReadFileBytes(g_paypack);  // any Windows executable will do
    WriteFileBytes(In(L"ゲーム.exe"), game);
    Finished r = RunPaypack(work, L"-s --company \"株式会社カヴォ\" --file-version 1.2.3.4 ゲーム.exe 更新.exe");
    ASSERT_EQ(r.exitCode, 0u) << r.output;
    EXPECT_NE(r.output.find("ゲーム.exe -> 更新.exe: "), std::string::npos) << r.output;
    EXPECT_EQ(CarriedGame(In(L"更新.exe")), game);
    EXPECT_EQ(ResourceOf(In(L"更新.exe"), product::kPayloadInfoResource<wchar_t>.text,
                         MAKEINTRESOURCEW(product::kPayloadResourceType))
                  .size(),
              12u);
    EXPECT_EQ(VersionText(In(L"更新.exe"), L"CompanyName"), L"株式会社カヴォ");
    EXPECT_EQ(VersionText(In(L"更新.exe"), L"FileVersion"), L"1.2.3.4");
    // The default OUT, in the current folder; then replaced with -f.
    r = RunPaypack(work, L"-s -q ゲーム.exe");
    ASSERT_EQ(r.exitCode, 0u) << r.output;
    EXPECT_EQ(r.output, "");
    const Bytes first = ReadFileBytes(In(L"SETUP.EXE"));
    r = RunPaypack(work, L"-s -f -1 ゲーム.exe");
    ASSERT_EQ(r.exitCode, 0u) << r.output;
    EXPECT_NE(ReadFileBytes(In(L"SETUP.EXE")), first);  // level 1 packs differently
    EXPECT_EQ(CarriedGame(In(L"SETUP.EXE")), game);
    EXPECT_EQ(ListFolder(work), (std::set<std::wstring>{L"ゲーム.exe", L"更新.exe", L"SETUP.EXE"}));
}

TEST_F(PaypackExe, PacksAndUnpacksFilesWithJapaneseNames) {
    Bytes data(300000);
    for (std::size_t i = 0; i < data.size(); ++i) data[i] = std::uint8_t(i % 251 * (i / 997));
    WriteFileBytes(In(L"データ.bin"), data);
    ASSERT_EQ(RunPaypack(work, L"-q データ.bin").exitCode, 0u);
    DeleteFileW(In(L"データ.bin").c_str());
    const Finished r = RunPaypack(work, L"-d データ.bin.yb");
    ASSERT_EQ(r.exitCode, 0u) << r.output;
    EXPECT_EQ(ReadFileBytes(In(L"データ.bin")), data);
    EXPECT_EQ(RunPaypack(work, L"-t -q データ.bin.yb").exitCode, 0u);
}

TEST_F(PaypackExe, FailuresSayOneLineAndLeaveNothing) {
    WriteFileBytes(In(L"文書.txt"), Bytes(100, 'a'));
    WriteFileBytes(In(L"ゲーム.exe"), ReadFileBytes(g_paypack));
    WriteFileBytes(In(L"SETUP.EXE"), Bytes{1, 2, 3});
    const auto before = ListFolder(work);
    struct Case {
        const wchar_t* args;
        const char* message;
    };
    const Case cases[] = {
        {L"-s 無い.exe o.exe", "無い.exe: No such file or directory"},
        {L"-s 文書.txt o.exe", "文書.txt: not a Windows executable"},
        {L"-s ゲーム.exe", "SETUP.EXE: already exists (use -f to overwrite)"},
        {L"-s --file-version 1.2 ゲーム.exe o.exe", "--file-version: '1.2' is not a version"},
        {L"-s ゲーム.exe 無いフォルダ\\o.exe", "無いフォルダ\\o.exe: No such file or directory"},
        {L"-d 文書.txt", "文書.txt: name does not end in .yb; give OUT"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(os::Narrow(c.args));
        const Finished r = RunPaypack(work, c.args);
        EXPECT_EQ(r.exitCode, 1u);
        EXPECT_EQ(r.output.rfind("paypack: ", 0), 0u) << r.output;
        EXPECT_NE(r.output.find(c.message), std::string::npos) << r.output;
        EXPECT_EQ(std::count(r.output.begin(), r.output.end(), '\n'), 1) << r.output;
        EXPECT_EQ(ListFolder(work), before);
    }
    EXPECT_EQ(ReadFileBytes(In(L"SETUP.EXE")), (Bytes{1, 2, 3}));
}

// The console's control events reach the processes attached to it; the test
// keeps its own run through them (a handler routine, unlike an ignored Ctrl-C,
// is not inherited by the child).
BOOL WINAPI KeepRunning(DWORD) { return TRUE; }

// Ctrl-C while paypack.exe -s waits for IN (a pipe that stays open): the
// temporary file beside OUT goes, though it is open, and the console's output
// code page is the one it had before paypack.exe switched it to UTF-8.
TEST_F(PaypackExe, CtrlCLeavesNoTemporaryFileAndPutsTheCodePageBack) {
    // A console of the test's own, so that Ctrl-C reaches this test and paypack.exe
    // alone (Wine's console needs the X server the Windows tests run on).
    FreeConsole();
    ASSERT_TRUE(AllocConsole()) << GetLastError();
    ASSERT_TRUE(SetConsoleOutputCP(932));
    ASSERT_TRUE(SetConsoleCtrlHandler(KeepRunning, TRUE));
    // IN is standard input: the read end of a pipe whose write end stays here.
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE readEnd = nullptr, writeEnd = nullptr;
    ASSERT_TRUE(CreatePipe(&readEnd, &writeEnd, &inherit, 0));
    const os::UniqueKernelHandle reading(readEnd), writing(writeEnd);
    SetHandleInformation(writeEnd, HANDLE_FLAG_INHERIT, 0);
    const os::UniqueFile output(CreateFileW((scratch / L"output.txt").c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit,
                                            CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    ASSERT_TRUE(output);
    const HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
    SetStdHandle(STD_INPUT_HANDLE, readEnd);  // what the child inherits as its standard input
    ChildProcess paypack(g_paypack, L"-s - SETUP.EXE", {}, work, output.get());
    SetStdHandle(STD_INPUT_HANDLE, input);

    const auto temporary = [&] {
        for (const std::wstring& name : ListFolder(work))
            if (name.rfind(L".SETUP.EXE.", 0) == 0) return true;
        return false;
    };
    ASSERT_TRUE(WaitUntil(temporary, kDeadline)) << "no temporary file while paypack.exe waits for IN";
    ASSERT_TRUE(WaitUntil([] { return GetConsoleOutputCP() == CP_UTF8; }, kDeadline))
        << "paypack.exe did not switch the console to UTF-8";
    ASSERT_TRUE(GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0)) << GetLastError();
    const std::optional<DWORD> code = paypack.WaitForExit();
    SetConsoleCtrlHandler(KeepRunning, FALSE);
    ASSERT_TRUE(code) << "paypack.exe did not end on Ctrl-C";
    EXPECT_EQ(*code, DWORD(STATUS_CONTROL_C_EXIT));
    EXPECT_TRUE(ListFolder(work).empty());
    EXPECT_EQ(GetConsoleOutputCP(), 932u);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    testing::InitGoogleTest(&argc, argv);
    g_paypack = PathArguments(argc, argv, 1, "paypack_exe_test PAYPACK_EXE")[0];
    return RUN_ALL_TESTS();
}

// paypack.exe as a publisher runs it on Windows: Japanese file names and
// version texts through the UTF-16 command line, OUT replaced through a
// temporary file, failures with exit status 1, one line and nothing left.
//
//   paypack_exe_test PAYPACK_EXE
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "payload/decoder.h"
#include "payload/memory_stream.h"
#include "tests/windows/support/files.h"
#include "os/handle.h"
#include "os/unicode.h"

namespace {

using namespace testsupport;

std::wstring g_paypack;

struct Result {
    DWORD exitCode = 0;
    std::string err;  // UTF-8, as paypack writes it
};

// Runs paypack.exe in `folder` with its standard error in a file.
Result RunPaypack(const std::wstring& folder, const std::wstring& args) {
    const std::wstring errPath = folder + L"\\..\\stderr.txt";
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    win::UniqueFile err(CreateFileW(errPath.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit, CREATE_ALWAYS,
                                    FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!err) throw std::runtime_error("cannot create stderr.txt");
    STARTUPINFOW si{};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdError = err.get();
    si.hStdOutput = err.get();
    si.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    PROCESS_INFORMATION pi{};
    std::wstring line = L"\"" + g_paypack + L"\" " + args;
    if (!CreateProcessW(g_paypack.c_str(), line.data(), nullptr, nullptr, TRUE, 0, nullptr, folder.c_str(), &si, &pi))
        throw std::runtime_error("cannot start paypack.exe");
    win::UniqueKernelHandle process(pi.hProcess), thread(pi.hThread);
    WaitForSingleObject(pi.hProcess, 120000);
    Result r;
    GetExitCodeProcess(pi.hProcess, &r.exitCode);
    err.reset();
    const Bytes text = ReadFileBytes(errPath);
    r.err.assign(text.begin(), text.end());
    return r;
}

Bytes ResourceOf(const std::wstring& exe, const wchar_t* name) {
    win::UniqueModule m(
        LoadLibraryExW(exe.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE));
    if (!m) return {};
    HRSRC info = FindResourceW(m.get(), name, MAKEINTRESOURCEW(10));
    if (!info) return {};
    const auto* data = static_cast<const std::uint8_t*>(LockResource(LoadResource(m.get(), info)));
    return Bytes(data, data + SizeofResource(m.get(), info));
}

std::wstring VersionText(const std::wstring& exe, const wchar_t* key) {
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeW(exe.c_str(), &ignored);
    std::vector<BYTE> block(size);
    if (!size || !GetFileVersionInfoW(exe.c_str(), 0, size, block.data())) return L"";
    wchar_t* text = nullptr;
    UINT length = 0;
    const std::wstring query = std::wstring(L"\\StringFileInfo\\041104b0\\") + key;
    return VerQueryValueW(block.data(), query.c_str(), reinterpret_cast<void**>(&text), &length) && text ? text : L"";
}

Bytes Decode(const Bytes& container) {
    payload::MemorySource source(container);
    payload::VectorSink sink;
    payload::DecodePayload(source, sink);
    return sink.bytes;
}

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
    Result r = RunPaypack(work, L"-s --company \"株式会社カヴォ\" --file-version 1.2.3.4 ゲーム.exe 更新.exe");
    ASSERT_EQ(r.exitCode, 0u) << r.err;
    EXPECT_NE(r.err.find("ゲーム.exe -> 更新.exe: "), std::string::npos) << r.err;
    EXPECT_EQ(Decode(ResourceOf(In(L"更新.exe"), L"EXE")), game);
    EXPECT_EQ(ResourceOf(In(L"更新.exe"), L"EXE_INFO").size(), 12u);
    EXPECT_EQ(VersionText(In(L"更新.exe"), L"CompanyName"), L"株式会社カヴォ");
    EXPECT_EQ(VersionText(In(L"更新.exe"), L"FileVersion"), L"1.2.3.4");
    // The default OUT, in the current folder; then replaced with -f.
    r = RunPaypack(work, L"-s -q ゲーム.exe");
    ASSERT_EQ(r.exitCode, 0u) << r.err;
    EXPECT_EQ(r.err, "");
    const Bytes first = ReadFileBytes(In(L"SETUP.EXE"));
    r = RunPaypack(work, L"-s -f -1 ゲーム.exe");
    ASSERT_EQ(r.exitCode, 0u) << r.err;
    EXPECT_NE(ReadFileBytes(In(L"SETUP.EXE")), first);  // level 1 packs differently
    EXPECT_EQ(Decode(ResourceOf(In(L"SETUP.EXE"), L"EXE")), game);
    EXPECT_EQ(ListFolder(work), (std::set<std::wstring>{L"ゲーム.exe", L"更新.exe", L"SETUP.EXE"}));
}

TEST_F(PaypackExe, PacksAndUnpacksFilesWithJapaneseNames) {
    Bytes data(300000);
    for (std::size_t i = 0; i < data.size(); ++i) data[i] = std::uint8_t(i % 251 * (i / 997));
    WriteFileBytes(In(L"データ.bin"), data);
    ASSERT_EQ(RunPaypack(work, L"-q データ.bin").exitCode, 0u);
    DeleteFileW(In(L"データ.bin").c_str());
    const Result r = RunPaypack(work, L"-d データ.bin.yb");
    ASSERT_EQ(r.exitCode, 0u) << r.err;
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
        SCOPED_TRACE(win::Narrow(c.args));
        const Result r = RunPaypack(work, c.args);
        EXPECT_EQ(r.exitCode, 1u);
        EXPECT_EQ(r.err.rfind("paypack: ", 0), 0u) << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        EXPECT_EQ(ListFolder(work), before);
    }
    EXPECT_EQ(ReadFileBytes(In(L"SETUP.EXE")), (Bytes{1, 2, 3}));
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    testing::InitGoogleTest(&argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: paypack_exe_test PAYPACK_EXE\n");
        return 2;
    }
    g_paypack = FromHostPath(win::Narrow(argv[1]));
    return RUN_ALL_TESTS();
}

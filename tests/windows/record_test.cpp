// The game folder record against the real registry under Wine. Each test
// works below its own scratch key under HKEY_CURRENT_USER, removed afterwards;
// the tests of the record's own names redirect HKEY_CURRENT_USER there.
#include "install/record.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "os/unicode.h"
#include "product/names.h"
#include "tests/windows/support/registry.h"

// The one failure of the record that no test can provoke for real: the data
// fetch of a value that changes between the size query and the fetch. Set
// here alone; defined beside the record's code.
namespace install::testing {
extern bool g_failDataFetch;
}

namespace {

using install::ERegistryException;
using install::RegistrySections;

// The record's names (product/names.h): its key path, section and value. The
// RegistrySections tests take them too, below their scratch key.
const std::wstring kKey = product::kRecordKey<wchar_t>.text;
const std::wstring kSection = product::kRecordSection<wchar_t>.text;
const std::wstring kValue = product::kRecordValue<wchar_t>.text;
const std::wstring kSectionPath = kKey + L"\\" + kSection;

// A string as the registry stores it: UTF-16, with or without its NUL.
std::vector<BYTE> Bytes16(const std::wstring& s, bool nul = true) {
    const auto* p = reinterpret_cast<const BYTE*>(s.data());
    return std::vector<BYTE>(p, p + (s.size() + (nul ? 1 : 0)) * sizeof(wchar_t));
}

class RecordTest : public ::testing::Test {
protected:
    RecordTest() {
        static int counter = 0;
        scratch_ = L"Software\\UpdaterRecordTest-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
                   std::to_wstring(++counter);
        RegCreateKeyExW(HKEY_CURRENT_USER, scratch_.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, scratchKey_.put(),
                        nullptr);
    }
    ~RecordTest() override {
        RegOverridePredefKey(HKEY_CURRENT_USER, nullptr);
        scratchKey_.reset();
        RegDeleteTreeW(HKEY_CURRENT_USER, scratch_.c_str());
        RegDeleteKeyW(HKEY_CURRENT_USER, scratch_.c_str());
    }

    // A key path for RegistrySections (relative to HKEY_CURRENT_USER) that lies
    // below the scratch key at `sub`.
    std::wstring Path(const std::wstring& sub = kKey) const { return scratch_ + L"\\" + sub; }

    // The helpers below take paths relative to the scratch key, and work
    // through its handle, so they see the same keys while HKEY_CURRENT_USER
    // is redirected.
    bool KeyExists(const std::wstring& sub) const {
        os::UniqueKey key;
        return RegOpenKeyExW(scratchKey_.get(), sub.c_str(), 0, KEY_READ, key.put()) == ERROR_SUCCESS;
    }
    DWORD SubkeyCount(const std::wstring& sub) const {
        os::UniqueKey key;
        DWORD n = 0;
        if (RegOpenKeyExW(scratchKey_.get(), sub.c_str(), 0, KEY_READ, key.put()) == ERROR_SUCCESS)
            RegQueryInfoKeyW(key.get(), nullptr, nullptr, nullptr, &n, nullptr, nullptr, nullptr, nullptr, nullptr,
                             nullptr, nullptr);
        return n;
    }
    void SetRaw(const std::wstring& sub, DWORD type, const std::vector<BYTE>& data) const {
        os::UniqueKey key;
        ASSERT_EQ(
            RegCreateKeyExW(scratchKey_.get(), sub.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, key.put(), nullptr),
            ERROR_SUCCESS);
        ASSERT_EQ(RegSetValueExW(key.get(), kValue.c_str(), 0, type, data.data(), DWORD(data.size())), ERROR_SUCCESS);
    }
    struct Raw {
        DWORD type = REG_NONE;
        std::vector<BYTE> data;
    };
    std::optional<Raw> GetRaw(const std::wstring& sub) const {
        os::UniqueKey key;
        if (RegOpenKeyExW(scratchKey_.get(), sub.c_str(), 0, KEY_READ, key.put()) != ERROR_SUCCESS) return std::nullopt;
        Raw raw;
        DWORD size = 0;
        if (RegQueryValueExW(key.get(), kValue.c_str(), nullptr, &raw.type, nullptr, &size) != ERROR_SUCCESS)
            return std::nullopt;
        raw.data.resize(size);
        RegQueryValueExW(key.get(), kValue.c_str(), nullptr, &raw.type, raw.data.data(), &size);
        return raw;
    }
    // Makes HKEY_CURRENT_USER mean the scratch key for this process.
    void RedirectCurrentUser() { ASSERT_EQ(RegOverridePredefKey(HKEY_CURRENT_USER, scratchKey_.get()), ERROR_SUCCESS); }

    std::wstring scratch_;
    os::UniqueKey scratchKey_;
};

// What an ERegistryException that `f` throws carries: its message and the
// registry's status code.
struct Failure {
    std::string message = "(no ERegistryException)";
    std::uint32_t code = 0;
};

template <typename F>
Failure FailureOf(F&& f) {
    try {
        f();
    } catch (const ERegistryException& e) {
        return {e.message(), e.systemError()};
    }
    return {};
}

TEST_F(RecordTest, ConstructionCreatesTheKeyPathAndAReadWithoutItGivesTheDefault) {
    ASSERT_FALSE(KeyExists(kKey));
    RegistrySections reg(Path(kKey));
    EXPECT_TRUE(KeyExists(kKey));
    EXPECT_EQ(reg.ReadString(kSection, kValue, L"default"), L"default");
    EXPECT_EQ(reg.ReadString(kSection, kValue, L""), L"");
    EXPECT_EQ(SubkeyCount(kKey), 0u) << "a read never creates the section";
}

struct ReadCase {
    const char* what;
    bool createSection;
    DWORD type;  // REG_NONE: no value at all
    std::vector<BYTE> data;
    std::wstring expected;  // read with the default "default"
    const char* error;      // nullptr: no exception
};

TEST_F(RecordTest, ReadStringFollowsTheStoredTypeAndSize) {
    const std::vector<BYTE> dword = {42, 0, 0, 0};
    const std::string badType = "'" + os::Narrow(kValue) + "' のデータ型が不正です";
    const char* const kBadType = badType.c_str();
    const ReadCase cases[] = {
        {"no section", false, REG_NONE, {}, L"default", nullptr},
        {"section without the value", true, REG_NONE, {}, L"default", nullptr},
        {"plain folder", true, REG_SZ, Bytes16(L"C:\\Games\\Foo\\"), L"C:\\Games\\Foo\\", nullptr},
        {"drive root with two separators", true, REG_SZ, Bytes16(L"C:\\\\"), L"C:\\\\", nullptr},
        {"Japanese folder", true, REG_SZ, Bytes16(L"D:\\ゲーム\\蒼環トルヴェリン\\"), L"D:\\ゲーム\\蒼環トルヴェリン\\",
         nullptr},
        {"embedded NUL", true, REG_SZ, Bytes16(std::wstring(L"C:\\Games\\\0rest\\", 15)), L"C:\\Games\\", nullptr},
        {"stored without its NUL", true, REG_SZ, Bytes16(L"E:\\Torvelin\\", false), L"E:\\Torvelin\\", nullptr},
        {"odd byte count", true, REG_SZ, {'F', 0, ':', 0, '\\', 0, 'x'}, L"F:\\", nullptr},
        {"expand string, unexpanded", true, REG_EXPAND_SZ, Bytes16(L"%SystemDrive%\\Games\\"),
         L"%SystemDrive%\\Games\\", nullptr},
        {"zero-length string", true, REG_SZ, {}, L"", nullptr},
        {"zero-length DWORD", true, REG_DWORD, {}, L"", nullptr},
        {"DWORD", true, REG_DWORD, dword, L"", kBadType},
        {"binary", true, REG_BINARY, {1, 2, 3}, L"", kBadType},
        {"multi string", true, REG_MULTI_SZ, Bytes16(std::wstring(L"A\0B\0", 4)), L"", kBadType},
    };
    int n = 0;
    for (const ReadCase& c : cases) {
        SCOPED_TRACE(c.what);
        const std::wstring sub = L"case" + std::to_wstring(++n);
        if (c.createSection) {
            os::UniqueKey key;
            RegCreateKeyExW(scratchKey_.get(), (sub + L"\\" + kSection).c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                            key.put(), nullptr);
        }
        if (c.type != REG_NONE) SetRaw(sub + L"\\" + kSection, c.type, c.data);

        RegistrySections reg(Path(sub));
        if (c.error) {
            const Failure failure = FailureOf([&] { reg.ReadString(kSection, kValue, L"default"); });
            EXPECT_EQ(failure.message, c.error);
            EXPECT_EQ(failure.code, 0u) << "the registry did not fail";
        } else {
            EXPECT_EQ(reg.ReadString(kSection, kValue, L"default"), c.expected);
        }
    }
}

TEST_F(RecordTest, DataThatCannotBeFetchedRaisesTheFetchErrorWithItsStatus) {
    SetRaw(kSectionPath, REG_SZ, Bytes16(L"C:\\Games\\"));
    RegistrySections reg(Path(kKey));
    install::testing::g_failDataFetch = true;
    const Failure failure = FailureOf([&] { reg.ReadString(kSection, kValue, L""); });
    EXPECT_EQ(failure.message, "'" + os::Narrow(kValue) + "' の取得に失敗しました");
    EXPECT_EQ(failure.code, std::uint32_t(ERROR_MORE_DATA)) << "the status the failing fetch stands in for";
    install::testing::g_failDataFetch = false;
    EXPECT_EQ(reg.ReadString(kSection, kValue, L""), L"C:\\Games\\");
}

TEST_F(RecordTest, WriteCreatesTheSectionAndStoresAStringWithItsNul) {
    RegistrySections(Path(kKey)).WriteString(kSection, kValue, L"C:\\\\Games\\Foo\\");
    const auto raw = GetRaw(kSectionPath);
    ASSERT_TRUE(raw);
    EXPECT_EQ(raw->type, DWORD(REG_SZ));
    EXPECT_EQ(raw->data, Bytes16(L"C:\\\\Games\\Foo\\"));
    EXPECT_EQ(RegistrySections(Path(kKey)).ReadString(kSection, kValue, L"x"), L"C:\\\\Games\\Foo\\");
}

TEST_F(RecordTest, WriteReplacesAValueOfAnotherType) {
    SetRaw(kSectionPath, REG_DWORD, {7, 0, 0, 0});
    RegistrySections(Path(kKey)).WriteString(kSection, kValue, L"D:\\");
    const auto raw = GetRaw(kSectionPath);
    ASSERT_TRUE(raw);
    EXPECT_EQ(raw->type, DWORD(REG_SZ));
    EXPECT_EQ(raw->data, Bytes16(L"D:\\"));
}

// Each failure carries the status that the registry returned for the same
// call, made here once more.
TEST_F(RecordTest, WriteFailuresNameTheSectionOrTheValueAndLeaveTheOldValue) {
    SetRaw(kSectionPath, REG_SZ, Bytes16(L"C:\\Old\\"));
    {
        // A section that cannot be opened for full access cannot be created.
        const testsupport::DeniedKey denied(HKEY_CURRENT_USER, Path(kSectionPath));
        ASSERT_TRUE(denied.Denies());
        os::UniqueKey probe;
        const LONG status = RegCreateKeyExW(HKEY_CURRENT_USER, Path(kSectionPath).c_str(), 0, nullptr, 0,
                                            KEY_ALL_ACCESS, nullptr, probe.put(), nullptr);
        ASSERT_NE(status, ERROR_SUCCESS);
        RegistrySections reg(Path(kKey));
        const Failure failure = FailureOf([&] { reg.WriteString(kSection, kValue, L"C:\\New\\"); });
        EXPECT_EQ(failure.message, "キー " + os::Narrow(kSection) + " の作成に失敗しました");
        EXPECT_EQ(failure.code, std::uint32_t(status));
    }
    {
        // The registry takes value names of up to 16,383 characters.
        const std::string longName(16384, 'n');
        os::UniqueKey section;
        ASSERT_EQ(RegOpenKeyExW(scratchKey_.get(), kSectionPath.c_str(), 0, KEY_ALL_ACCESS, section.put()),
                  ERROR_SUCCESS);
        const BYTE data[] = {'x', 0, 0, 0};
        const LONG status = RegSetValueExW(section.get(), os::Widen(longName).c_str(), 0, REG_SZ, data, sizeof data);
        ASSERT_NE(status, ERROR_SUCCESS);
        RegistrySections reg(Path(kKey));
        const Failure failure = FailureOf([&] { reg.WriteString(kSection, os::Widen(longName), L"C:\\New\\"); });
        EXPECT_EQ(failure.message, "'" + longName + "' の設定に失敗しました");
        EXPECT_EQ(failure.code, std::uint32_t(status));
    }
    const auto raw = GetRaw(kSectionPath);
    ASSERT_TRUE(raw);
    EXPECT_EQ(raw->data, Bytes16(L"C:\\Old\\"));
}

// A key path that can be neither created nor opened (its parent denies
// creating subkeys): reads give their default, and a write fails as the
// section's creation, with the status of the key path's creation.
TEST_F(RecordTest, AKeyPathThatCannotBeCreatedFailsTheWriteWithTheRegistrysStatus) {
    const testsupport::DeniedKey denied(HKEY_CURRENT_USER, Path(L"Policy"));
    ASSERT_TRUE(denied.Denies());
    const std::wstring keyPath = Path(L"Policy\\" + kKey);
    os::UniqueKey probe;
    const LONG status = RegCreateKeyExW(HKEY_CURRENT_USER, keyPath.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                                        probe.put(), nullptr);
    ASSERT_NE(status, ERROR_SUCCESS);

    RegistrySections reg(keyPath);
    EXPECT_EQ(reg.ReadString(kSection, kValue, L"default"), L"default");
    const Failure failure = FailureOf([&] { reg.WriteString(kSection, kValue, L"C:\\New\\"); });
    EXPECT_EQ(failure.message, "キー " + os::Narrow(kSection) + " の作成に失敗しました");
    EXPECT_EQ(failure.code, std::uint32_t(status));
    EXPECT_FALSE(KeyExists(L"Policy\\" + kKey));
}

// A record that can be read but not written: its section, or the key path
// above it, denies setting values and creating subkeys (an administrator's
// policy, a game installed for all users). The game reads it with read
// access, and so does the program. (Writes into such a section fail:
// WriteFailuresNameTheSectionOrTheValueAndLeaveTheOldValue.)
TEST_F(RecordTest, ARecordThatCannotBeWrittenIsStillRead) {
    const std::wstring folder = L"C:\\Games\\Torvelin\\";
    for (const std::wstring& denied : {kSectionPath, kKey}) {
        SCOPED_TRACE(os::Narrow(denied));
        SetRaw(kSectionPath, REG_SZ, Bytes16(folder));
        const testsupport::DeniedKey deny(HKEY_CURRENT_USER, Path(denied));
        ASSERT_TRUE(deny.Denies());
        EXPECT_EQ(RegistrySections(Path(kKey)).ReadString(kSection, kValue, L"default"), folder);
    }
    SetRaw(kSectionPath, REG_SZ, Bytes16(folder));
    const testsupport::DeniedKey deny(HKEY_CURRENT_USER, Path(kSectionPath));
    ASSERT_TRUE(deny.Denies());
    RedirectCurrentUser();
    EXPECT_EQ(install::ReadGameDir(), folder);
}

TEST_F(RecordTest, TheRecordLivesUnderItsKeyPathSectionAndValue) {
    RedirectCurrentUser();
    EXPECT_EQ(install::ReadGameDir(), L"");
    EXPECT_TRUE(KeyExists(kKey)) << "the first read leaves the key path behind";
    EXPECT_EQ(SubkeyCount(kKey), 0u);

    install::WriteGameDir(L"C:\\\\");
    const auto raw = GetRaw(kSectionPath);
    ASSERT_TRUE(raw);
    EXPECT_EQ(raw->type, DWORD(REG_SZ));
    EXPECT_EQ(raw->data, Bytes16(L"C:\\\\"));

    SetRaw(kSectionPath, REG_SZ, Bytes16(L"G:\\Torvelin\\"));
    EXPECT_EQ(install::ReadGameDir(), L"G:\\Torvelin\\");
}

// A record without its final separator (some installer's) reads with "\"
// appended, so that the game's file name names a file in the folder; one
// that ends in "\" or "/" reads as it is. The record itself is not rewritten.
TEST_F(RecordTest, TheFolderReadsWithAFinalSeparator) {
    RedirectCurrentUser();
    const struct {
        const wchar_t *stored, *read;
    } cases[] = {
        {L"G:\\Torvelin", L"G:\\Torvelin\\"},
        {L"G:\\Torvelin\\", L"G:\\Torvelin\\"},
        {L"G:\\Torvelin/", L"G:\\Torvelin/"},
        {L"C:\\\\", L"C:\\\\"},
        {L"", L""},
    };
    for (const auto& c : cases) {
        SetRaw(kSectionPath, REG_SZ, Bytes16(c.stored));
        EXPECT_EQ(install::ReadGameDir(), c.read) << os::Narrow(c.stored);
        const auto raw = GetRaw(kSectionPath);
        ASSERT_TRUE(raw);
        EXPECT_EQ(raw->data, Bytes16(c.stored)) << "the record stays as it was";
    }
}

// The game reads the record through the ANSI functions (code page 932): it
// must see the Shift-JIS bytes that an ANSI write would have stored, and a
// record that an ANSI writer made must read back here unchanged.
TEST_F(RecordTest, TheGameReadsTheRecordInItsCodePageAndWeReadItsWrites) {
    ASSERT_EQ(GetACP(), 932u) << "the test bed runs Wine in the Japanese locale";
    RedirectCurrentUser();
    install::WriteGameDir(L"D:\\ゲーム\\");

    os::UniqueKey key;
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, os::Narrow(kSectionPath).c_str(), 0, KEY_ALL_ACCESS, key.put()),
              ERROR_SUCCESS);
    char ansi[64] = {};
    DWORD type = 0, size = sizeof ansi;
    ASSERT_EQ(RegQueryValueExA(key.get(), product::kRecordValue<char>.text, nullptr, &type,
                               reinterpret_cast<BYTE*>(ansi), &size),
              ERROR_SUCCESS);
    const std::string expected = "D:\\\x83\x51\x81\x5b\x83\x80\\";  // ゲーム in Shift-JIS
    EXPECT_EQ(type, DWORD(REG_SZ));
    EXPECT_EQ(size, expected.size() + 1);
    EXPECT_EQ(std::string(ansi), expected);

    const std::string written = "E:\\\x83\x51\x81\x5b\x83\x80\\";
    ASSERT_EQ(RegSetValueExA(key.get(), product::kRecordValue<char>.text, 0, REG_SZ,
                             reinterpret_cast<const BYTE*>(written.c_str()), DWORD(written.size() + 1)),
              ERROR_SUCCESS);
    EXPECT_EQ(install::ReadGameDir(), L"E:\\ゲーム\\");
}

}  // namespace

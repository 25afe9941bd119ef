// Our resource writer against Windows' own: the same stub, the same
// resources written by BeginUpdateResourceW/UpdateResourceW/EndUpdateResourceW
// and by pe::ReplaceResources, read back through the loader (EnumResource*,
// FindResourceEx, LoadResource) and the version API: they must agree.
//
//   resource_oracle_test STUB
#include <windows.h>
// After <windows.h>, which it needs.
#include <gtest/gtest.h>
#include <imagehlp.h>

#include <map>
#include <string>
#include <tuple>

#include "os/handle.h"
#include "os/unicode.h"
#include "pe/image.h"
#include "pe/resources.h"
#include "pe/rewrite.h"
#include "pe/version_info.h"
#include "product/names.h"
#include "tests/windows/support/files.h"
#include "tests/windows/support/setup_exe.h"

namespace {

using namespace testsupport;

// Path of the stub executable, set by wmain before any test runs; both writers start from a copy
// of it.
std::wstring g_stub;

// "#10" for numbers, as the loader's enumeration gives them.
std::wstring NameOf(LPCWSTR name) {
    // IS_INTRESOURCE tells an integer id packed into the pointer from a string, so id 10 becomes
    // "#10" and numbered and named entries share one key type in a Listing.
    return IS_INTRESOURCE(name) ? L"#" + std::to_wstring(reinterpret_cast<ULONG_PTR>(name)) : std::wstring(name);
}

using Listing = std::map<std::tuple<std::wstring, std::wstring, WORD>, Bytes>;

// State carried down the nested enumeration: OnType stores the type and OnName the name, and
// OnLanguage reads both to key each resource it finds.
struct Walk {
    Listing out;
    std::wstring type, name;
};

// The enumeration callbacks (CALLBACK: stdcall on i686, which lambdas are not).
BOOL CALLBACK OnLanguage(HMODULE m, LPCWSTR type, LPCWSTR name, WORD language, LONG_PTR p) {
    // The LONG_PTR is the Walk pointer that ReadBack passes through every Enum call.
    auto& w = *reinterpret_cast<Walk*>(p);
    HRSRC info = FindResourceExW(m, type, name, language);
    const auto* data = static_cast<const std::uint8_t*>(LockResource(LoadResource(m, info)));
    // The key takes the type and name that the enclosing callbacks left in the Walk, plus this
    // callback's language.
    w.out[{w.type, w.name, language}] = Bytes(data, data + SizeofResource(m, info));
    return TRUE;
}

// Each callback returns TRUE so the enumeration goes on to the next entry.
BOOL CALLBACK OnName(HMODULE m, LPCWSTR type, LPWSTR name, LONG_PTR p) {
    reinterpret_cast<Walk*>(p)->name = NameOf(name);
    EnumResourceLanguagesW(m, type, name, OnLanguage, p);
    return TRUE;
}

BOOL CALLBACK OnType(HMODULE m, LPWSTR type, LONG_PTR p) {
    reinterpret_cast<Walk*>(p)->type = NameOf(type);
    EnumResourceNamesW(m, type, OnName, p);
    return TRUE;
}

// Every resource of a file as the loader reads it.
Listing ReadBack(const std::wstring& path) {
    // Mapped as a data file and image resource, so the loader opens it for resource lookup only;
    // the handle closes when ReadBack returns.
    os::UniqueModule module(
        LoadLibraryExW(path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE));
    if (!module) throw std::runtime_error("cannot load " + os::Narrow(path));
    Walk walk;
    // Drives OnType, then OnName, then OnLanguage, which fill walk.out.
    EnumResourceTypesW(module.get(), OnType, reinterpret_cast<LONG_PTR>(&walk));
    return walk.out;
}

// The defaulted == makes both files agree on all four fixed version words and on every collected
// string.
struct VersionView {
    std::map<std::wstring, std::wstring> strings;
    DWORD fileMs = 0, fileLs = 0, productMs = 0, productLs = 0;
    bool operator==(const VersionView&) const = default;
};

VersionView ReadVersion(const std::wstring& path) {
    VersionView v;
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeW(path.c_str(), &ignored);
    // A size of zero means the file has no version resource; throwing fails the test.
    if (!size) throw std::runtime_error("no version information in " + os::Narrow(path));
    std::vector<BYTE> block(size);
    GetFileVersionInfoW(path.c_str(), 0, size, block.data());
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    // The "\\" query yields the fixed block; without it, the four words stay zero.
    if (VerQueryValueW(block.data(), L"\\", reinterpret_cast<void**>(&fixed), &length) && fixed) {
        v.fileMs = fixed->dwFileVersionMS, v.fileLs = fixed->dwFileVersionLS;
        v.productMs = fixed->dwProductVersionMS, v.productLs = fixed->dwProductVersionLS;
    }
    // Only non-empty texts enter the map, so a missing string and an empty one compare alike.
    for (const wchar_t* key : {L"CompanyName", L"FileDescription", L"FileVersion", L"InternalName", L"LegalCopyright",
                               L"OriginalFilename", L"ProductName", L"ProductVersion"})
        if (std::wstring text = VersionText(path, key); !text.empty()) v.strings[key] = text;
    return v;
}

struct Update {
    pe::ResourceName type, name;
    WORD language;
    Bytes data;
};

// Numeric ids become MAKEINTRESOURCEW pointers; names are copied into `keep`, which must outlive
// the UpdateResourceW call, hence the caller's locals for each update.
LPCWSTR AsWin(const pe::ResourceName& n, std::wstring& keep) {
    if (n.IsId()) return MAKEINTRESOURCEW(n.id);
    keep.assign(n.text.begin(), n.text.end());
    return keep.c_str();
}

// Windows' own writer on a copy of `from`.
void UpdateWithWindows(const std::wstring& from, const std::wstring& to, const std::vector<Update>& updates) {
    ASSERT_TRUE(CopyFileW(from.c_str(), to.c_str(), FALSE));
    // FALSE keeps the copy's existing resources, so the updates only add or replace entries.
    HANDLE h = BeginUpdateResourceW(to.c_str(), FALSE);
    ASSERT_NE(h, nullptr);
    for (const Update& u : updates) {
        std::wstring type, name;
        ASSERT_TRUE(UpdateResourceW(h, AsWin(u.type, type), AsWin(u.name, name), u.language,
                                    const_cast<std::uint8_t*>(u.data.data()), DWORD(u.data.size())));
    }
    // FALSE commits the pending changes to the file rather than discarding them.
    ASSERT_TRUE(EndUpdateResourceW(h, FALSE));
}

// Ours on a copy of `from`.
pe::Bytes UpdateWithOurs(const std::wstring& from, const std::wstring& to, const std::vector<Update>& updates) {
    const Bytes file = ReadFileBytes(from);
    // Starts from the file's own resources and overwrites only the updated entries, matching the
    // FALSE given to BeginUpdateResourceW.
    pe::ResourceSet set = pe::ReadResources(file, pe::ParseHeaders(file));
    for (const Update& u : updates) set.Set(u.type, u.name, u.language, u.data);
    pe::Bytes out = pe::ReplaceResources(file, set).file;
    WriteFileBytes(to, out);
    return out;
}

// Deterministic filler that varies with position and seed: i = 0 with seed 1 gives 1, and i = 128
// with seed 1 gives (16768 + 1) ^ 1 = 16768, whose low byte is 128.
Bytes Pattern(std::size_t n, unsigned seed) {
    Bytes b(n);
    for (std::size_t i = 0; i < n; ++i) b[i] = std::uint8_t((i * 131 + seed) ^ (i >> 7));
    return b;
}

TEST(ResourceOracle, OurResourcesReadBackAsWindowsWritesThem) {
    ScratchFolder dir;
    const Bytes stub = ReadFileBytes(g_stub);
    const pe::ResourceSet stubResources = pe::ReadResources(stub, pe::ParseHeaders(stub));
    // The stub must carry VERSION resource 1; reusing its language makes the edit replace it
    // rather than add a second entry.
    const pe::Resource* version = stubResources.Find(pe::ResourceName::Id(pe::kRtVersion), pe::ResourceName::Id(1));
    ASSERT_NE(version, nullptr);
    pe::VersionEdits edits;
    edits.company = "株式会社カヴォ";
    edits.product = "蒼環トルヴェリン 修正版";
    edits.copyright = "© 2026";
    edits.fileVersion = pe::VersionQuad{1, 2, 3, 4};
    // Major 65535 and minor 0 pack into the high and low words, giving the 0xFFFF0000 checked
    // below.
    edits.productVersion = pe::VersionQuad{65535, 0, 9, 1};
    const auto rcdata = pe::ResourceName::Id(product::kPayloadResourceType);
    const auto payload = pe::ResourceName::Named(product::kPayloadResource<char16_t>.text);
    const auto payloadInfo = pe::ResourceName::Named(product::kPayloadInfoResource<char16_t>.text);
    // First the payload into the stub; then, into that, a smaller one: the
    // section grows, then shrinks.
    const std::vector<std::vector<Update>> rounds = {
        {{rcdata, payload, 0x409, Pattern(300000, 1)},
         {rcdata, payloadInfo, 0x409, Pattern(12, 2)},
         {pe::ResourceName::Id(pe::kRtVersion), pe::ResourceName::Id(1), version->language,
          pe::EditVersionInfo(version->data, edits)},
         {pe::ResourceName::Named(u"ゲーム"), pe::ResourceName::Id(7), 0x411, Pattern(33, 3)}},
        {{rcdata, payload, 0x409, Pattern(1000, 4)}},
    };
    // Each round starts from the previous round's output of the same writer, so the second round
    // shrinks the section each writer grew.
    std::wstring oursIn = g_stub, theirsIn = g_stub;
    for (std::size_t round = 0; round < rounds.size(); ++round) {
        SCOPED_TRACE(round);
        const std::wstring ours = dir / (L"ours" + std::to_wstring(round) + L".exe");
        const std::wstring theirs = dir / (L"theirs" + std::to_wstring(round) + L".exe");
        UpdateWithWindows(theirsIn, theirs, rounds[round]);
        const pe::Bytes written = UpdateWithOurs(oursIn, ours, rounds[round]);

        const Listing ourListing = ReadBack(ours);
        EXPECT_EQ(ourListing, ReadBack(theirs));
        // Three entries are new (the payload, its info and the named "ゲーム" entry 7), while the
        // version entry replaces the stub's; the second round only replaces the payload, so the
        // count holds.
        EXPECT_EQ(ourListing.size(), stubResources.items().size() + 3);
        const VersionView ourVersion = ReadVersion(ours);
        EXPECT_EQ(ourVersion, ReadVersion(theirs));
        EXPECT_EQ(ourVersion.strings.at(L"CompanyName"), L"株式会社カヴォ");
        EXPECT_EQ(ourVersion.strings.at(L"FileVersion"), L"1.2.3.4");
        EXPECT_EQ(ourVersion.productMs, 0xFFFF0000u);

        // The checksum in the header is the one imagehlp computes.
        DWORD header = 0, computed = 0;
        // Compares the checksum stored in the header with the one imagehlp recomputes, so
        // ReplaceResources must rewrite it.
        ASSERT_EQ(MapFileAndCheckSumW(ours.c_str(), &header, &computed), CHECKSUM_SUCCESS);
        EXPECT_EQ(header, computed);
        oursIn = ours, theirsIn = theirs;
    }
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    // InitGoogleTest strips gtest's own flags from argv first, so PathArguments sees STUB as
    // argument 1.
    testing::InitGoogleTest(&argc, argv);
    g_stub = PathArguments(argc, argv, 1, "resource_oracle_test STUB")[0];
    return RUN_ALL_TESTS();
}

// The folder walk of the automatic search, called directly on real folders of
// drives that the test script lays out (D: scratch, E: marker at its root,
// F: marker in Games\Foo, G: an empty root for the tests to fill, and on D:
// the link fixtures that only the host side can make: Wine makes no symbolic
// links itself).
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "install/ansi_path.h"
#include "install/search.h"
#include "os/handle.h"
#include "product/names.h"
#include "tests/windows/support/files.h"

namespace {

const std::wstring kMarker = product::kMarkerFile<wchar_t>.text;

// Spellings of the marker's name: its ASCII letters lowered (all, or every
// second one), in full-width forms, or with one character swapped.
std::wstring Lowered(std::wstring name, bool everySecond = false) {
    bool lower = true;
    for (wchar_t& c : name) {
        if (c < L'A' || c > L'Z') continue;
        if (lower) c = wchar_t(c - L'A' + L'a');
        if (everySecond) lower = !lower;
    }
    return name;
}
std::wstring FullWidth(std::wstring name) {
    for (wchar_t& c : name) {
        if (c > 0x20 && c < 0x7F) c = wchar_t(c + 0xFEE0);
    }
    return name;
}
std::wstring Swapped(std::wstring name, wchar_t from, wchar_t to) {
    std::replace(name.begin(), name.end(), from, to);
    return name;
}

// Folders end in "\", other entries are files.
void MakeTree(const std::wstring& root, const std::vector<std::wstring>& entries) {
    CreateDirectoryW(root.c_str(), nullptr);
    for (const std::wstring& entry : entries) testsupport::MakePath(root + L"\\" + entry);
}

struct Result {
    bool stop = false;
    std::wstring found;
    std::vector<std::wstring> entered;
};

// Walks `path`; `during` runs on entering each folder, after it is noted.
// `searched`: the memory of the search this walk is part of.
Result Walk(const std::wstring& path, const std::function<void(Result&, const std::wstring&)>& during = {},
            install::SearchedLinks* searched = nullptr) {
    Result r;
    install::SearchFolder(
        path, r.stop, r.found,
        [&](const std::wstring& folder) {
            r.entered.push_back(folder);
            if (during) during(r, folder);
        },
        {}, searched);
    return r;
}

std::vector<std::wstring> Sorted(std::vector<std::wstring> v) {
    std::sort(v.begin(), v.end());
    return v;
}

struct TreeCase {
    const char* name;
    std::vector<std::wstring> entries;
    const wchar_t* found;                 // relative to the tree's root ("" = the root itself); null: nothing found
    std::vector<const wchar_t*> entered;  // relative, in walk order; empty: not checked
};

void PrintTo(const TreeCase& c, std::ostream* os) { *os << c.name; }

class WalkTree : public testing::TestWithParam<TreeCase> {};

TEST_P(WalkTree, FindsTheFolderHoldingTheMarker) {
    const TreeCase& c = GetParam();
    const std::wstring root = std::wstring(L"D:\\tree-") + std::wstring(c.name, c.name + strlen(c.name));
    MakeTree(root, c.entries);
    const Result r = Walk(root);
    if (c.found) {
        EXPECT_TRUE(r.stop);
        EXPECT_EQ(r.found, *c.found ? root + L"\\" + c.found : root);
    } else {
        EXPECT_FALSE(r.stop);
        EXPECT_EQ(r.found, L"");
    }
    if (!c.entered.empty()) {
        std::vector<std::wstring> expected;
        for (const wchar_t* e : c.entered) expected.push_back(*e ? root + L"\\" + e : root);
        EXPECT_EQ(r.entered, expected);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Walk, WalkTree,
    testing::Values(
        TreeCase{"top", {kMarker}, L"", {L""}},
        TreeCase{"deep", {L"a\\b\\c\\d\\" + kMarker}, L"a\\b\\c\\d", {L"", L"a", L"a\\b", L"a\\b\\c", L"a\\b\\c\\d"}},
        TreeCase{"lower", {L"x\\" + Lowered(kMarker)}, L"x", {L"", L"x"}},
        TreeCase{"mixed", {L"x\\" + Lowered(kMarker, true)}, L"x", {L"", L"x"}},
        // A folder of the marker's name is entered like any other, and is no hit.
        TreeCase{"named-folder", {kMarker + L"\\other.txt"}, nullptr, {L"", kMarker.c_str()}},
        TreeCase{"near-misses",
                 {kMarker + L".bak", L"X" + kMarker, kMarker.substr(0, kMarker.size() - 1),
                  kMarker.substr(0, kMarker.rfind(L'.')), FullWidth(kMarker), Swapped(kMarker, L'_', L'-')},
                 nullptr,
                 {L""}},
        TreeCase{"empty", {L"a\\", L"b\\c\\"}, nullptr, {}}),
    [](const testing::TestParamInfo<TreeCase>& p) {
        std::string n = p.param.name;
        std::replace(n.begin(), n.end(), '-', '_');
        return n;
    });

// The drive roots that the script prepared: the root is passed with its
// separator and every child path adds one more.
TEST(WalkDriveRoot, MarkerAtTheRootNamesTheRootAsPassed) {
    const Result r = Walk(L"E:\\");
    EXPECT_EQ(r.found, L"E:\\");
    EXPECT_EQ(r.entered, std::vector<std::wstring>{L"E:\\"});
}

TEST(WalkDriveRoot, PathsBelowTheRootCarryTwoSeparators) {
    const Result r = Walk(L"F:\\");
    EXPECT_EQ(r.found, L"F:\\\\Games\\Foo");
    EXPECT_EQ(r.entered, (std::vector<std::wstring>{L"F:\\", L"F:\\\\Games", L"F:\\\\Games\\Foo"}));
}

// The folders where Windows keeps files no longer in use are not entered at a
// drive root, whatever the case of their ASCII letters; below the root, in a
// walk that starts below one, and under any other name they are. Each case
// fills G:\ afresh, every folder at the root hidden and system as Windows
// marks the Recycle Bin, and the walk notes every folder it enters.
struct RootCase {
    std::string name;
    std::vector<std::wstring> entries;  // files, relative to the root
    std::optional<std::wstring> found;  // relative; none: nothing found
    std::vector<std::wstring> entered;  // relative, in any order; "" = the root itself
};

void PrintTo(const RootCase& c, std::ostream* os) { *os << c.name; }

// A folder deleted in Explorer, as the Recycle Bin keeps it: below the bin a
// folder per user, in it the folder under a name of the bin's own, its files'
// names kept. A marker at each level: entering any of them would be a hit.
std::vector<std::wstring> RecycledGame(const std::wstring& bin) {
    return {bin + L"\\" + kMarker, bin + L"\\S-1-5-21-1004336348-1177238915-682003330-1001\\" + kMarker,
            bin + L"\\S-1-5-21-1004336348-1177238915-682003330-1001\\$RAB12CD\\" + kMarker};
}

std::string CaseName(const std::wstring& name) {
    std::string n;
    for (wchar_t c : name) n += (c < 0x80 && std::isalnum(static_cast<unsigned char>(c))) ? char(c) : '_';
    return n;
}

std::vector<RootCase> RootCases() {
    std::vector<RootCase> cases;
    int i = 0;
    for (const wchar_t* known : install::kNotEnteredAtDriveRoot) {
        const std::wstring name = known;
        const std::string id = std::to_string(i++) + "_" + CaseName(name);
        std::wstring upper = name;
        for (wchar_t& c : upper) c = c >= L'a' && c <= L'z' ? wchar_t(c - L'a' + L'A') : c;
        const std::pair<const char*, std::wstring> spellings[] = {
            {"as_windows_spells_it", name},
            {"upper", upper},
            {"lower", Lowered(name)},
            {"mixed", Lowered(upper, true)},
        };
        std::vector<std::wstring> made;
        for (const auto& [how, spelt] : spellings) {
            if (std::find(made.begin(), made.end(), spelt) != made.end()) continue;  // "RECYCLER" is upper already
            made.push_back(spelt);
            cases.push_back({"skipped_" + id + "_" + how, RecycledGame(spelt), std::nullopt, {L""}});
        }

        // The same name below the root.
        cases.push_back({"below_the_root_" + id,
                         RecycledGame(L"Games\\" + name),
                         L"Games\\" + name,
                         {L"", L"Games", L"Games\\" + name}});
        // Names that only start or end like it, or spell it in full-width letters.
        const std::pair<const char*, std::wstring> others[] = {
            {"longer", name + L"2"},
            {"shorter", name.substr(0, name.size() - 1)},
            {"prefixed", L"x" + name},
            {"full_width", FullWidth(name)},
        };
        for (const auto& [how, other] : others)
            cases.push_back({"entered_" + id + "_" + how, {other + L"\\" + kMarker}, other, {L"", other}});
    }
    // A system drive as Windows leaves it: the Recycle Bin listed first, the
    // previous Windows, and the game.
    std::vector<std::wstring> drive = RecycledGame(install::kNotEnteredAtDriveRoot[0]);
    for (const wchar_t* known : install::kNotEnteredAtDriveRoot)
        drive.push_back(std::wstring(known) + L"\\Games\\Foo\\" + kMarker);
    drive.push_back(L"Games\\Foo\\" + kMarker);
    cases.push_back({"system_drive", drive, L"Games\\Foo", {L"", L"Games", L"Games\\Foo"}});
    return cases;
}

class WalkAtTheRoot : public testing::TestWithParam<RootCase> {};

TEST_P(WalkAtTheRoot, FoldersOfFilesNoLongerInUseAreNotEntered) {
    const RootCase& c = GetParam();
    testsupport::EmptyFolder(L"G:\\");
    for (const std::wstring& entry : c.entries) testsupport::MakePath(L"G:\\" + entry);
    for (const std::wstring& name : testsupport::ListFolder(L"G:\\")) {
        const std::wstring path = L"G:\\" + name;
        if (testsupport::FolderExists(path)) {
            ASSERT_TRUE(SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM));
        }
    }
    // Paths below the root carry two separators (see WalkDriveRoot).
    const auto fromRoot = [](const std::wstring& relative) {
        return relative.empty() ? L"G:\\" : L"G:\\\\" + relative;
    };

    const Result r = Walk(L"G:\\");
    EXPECT_EQ(r.found, c.found ? fromRoot(*c.found) : L"");
    std::vector<std::wstring> expected;
    for (const std::wstring& e : c.entered) expected.push_back(fromRoot(e));
    EXPECT_EQ(Sorted(r.entered), Sorted(expected));
}

INSTANTIATE_TEST_SUITE_P(Walk, WalkAtTheRoot, testing::ValuesIn(RootCases()),
                         [](const testing::TestParamInfo<RootCase>& p) { return p.param.name; });

// The root is the drive's: a walk that starts in a folder enters those names there.
TEST(WalkFromAFolder, EntersTheNamesPassedOverAtADriveRoot) {
    int i = 0;
    for (const wchar_t* known : install::kNotEnteredAtDriveRoot) {
        const std::wstring root = L"D:\\from-a-folder" + std::to_wstring(i++);
        SCOPED_TRACE(testing::PrintToString(root));
        MakeTree(root, {std::wstring(known) + L"\\" + kMarker});
        const std::wstring folder = root + L"\\" + known;
        ASSERT_TRUE(SetFileAttributesW(folder.c_str(), FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM));
        const Result r = Walk(root);
        EXPECT_EQ(r.found, folder);
        EXPECT_EQ(r.entered, (std::vector<std::wstring>{root, folder}));
    }
}

TEST(WalkFlags, SetStopOrEmptyPathReturnsAtOnce) {
    MakeTree(L"D:\\stopped", {kMarker});
    Result r;
    r.stop = true;
    install::SearchFolder(L"D:\\stopped", r.stop, r.found, [&](const std::wstring& f) { r.entered.push_back(f); });
    EXPECT_TRUE(r.entered.empty());
    EXPECT_EQ(r.found, L"");

    const Result empty = Walk(L"");
    EXPECT_TRUE(empty.entered.empty());
    EXPECT_FALSE(empty.stop);
}

TEST(WalkFlags, HiddenAndSystemFoldersAreSearched) {
    MakeTree(L"D:\\hidden", {L"h\\" + kMarker});
    ASSERT_TRUE(SetFileAttributesW(L"D:\\hidden\\h", FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM));
    ASSERT_TRUE(
        SetFileAttributesW((L"D:\\hidden\\h\\" + kMarker).c_str(), FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_READONLY));
    EXPECT_EQ(Walk(L"D:\\hidden").found, L"D:\\hidden\\h");
}

// Markers in A\<sub> and in A: the hit in <sub> does not end A's listing,
// so a marker listed after <sub> in A names A; one listed before it is met
// first and <sub> is never entered. Either way A is recorded. The listing
// order is the file system's: both orders are made for certain.
TEST(WalkOrder, MarkerInAFolderAndItsParent) {
    for (const bool subFirst : {true, false}) {
        SCOPED_TRACE(subFirst ? "subfolder listed first" : "marker listed first");
        const std::wstring root = subFirst ? L"D:\\order-sub-first" : L"D:\\order-marker-first";
        const std::wstring a = root + L"\\A";
        const std::wstring sub = a + L"\\" + testsupport::MakeSubfolderListed(a, kMarker, subFirst);
        testsupport::MakePath(sub + L"\\" + kMarker);

        const Result r = Walk(root);
        EXPECT_EQ(r.found, a);
        std::vector<std::wstring> entered = {root, a};
        if (subFirst) entered.push_back(sub);
        EXPECT_EQ(r.entered, entered);
    }
}

// A cancel stops the entering of folders, not the comparing of files: the
// rest of the current folder and of every enclosing one is still compared.
TEST(WalkCancel, FilesAreStillComparedOnTheWayBack) {
    // Cancelled on entering B: B's own marker still counts, its subfolder C is never entered.
    MakeTree(L"D:\\cancel1", {L"A\\B\\C\\" + kMarker, L"A\\B\\" + kMarker});
    Result r = Walk(L"D:\\cancel1", [](Result& w, const std::wstring& f) {
        if (f == L"D:\\cancel1\\A\\B") w.stop = true;
    });
    EXPECT_EQ(r.found, L"D:\\cancel1\\A\\B");
    EXPECT_EQ(r.entered, (std::vector<std::wstring>{L"D:\\cancel1", L"D:\\cancel1\\A", L"D:\\cancel1\\A\\B"}));

    // Cancelled inside A\<sub> with no marker below: A's marker listed
    // after <sub> is a hit all the same; listed before it, it ends the walk
    // before <sub> is entered.
    for (const bool subFirst : {true, false}) {
        SCOPED_TRACE(subFirst ? "subfolder listed first" : "marker listed first");
        const std::wstring root = subFirst ? L"D:\\cancel2-sub-first" : L"D:\\cancel2-marker-first";
        const std::wstring a = root + L"\\A";
        const std::wstring sub = a + L"\\" + testsupport::MakeSubfolderListed(a, kMarker, subFirst);
        MakeTree(sub, {L"x.txt", L"deeper\\"});
        r = Walk(root, [&](Result& w, const std::wstring& f) {
            if (f == sub) w.stop = true;
        });
        EXPECT_EQ(r.found, a);
        std::vector<std::wstring> entered = {root, a};  // never "deeper"
        if (subFirst) entered.push_back(sub);
        EXPECT_EQ(r.entered, entered);
    }

    // Cancelled at once with no marker anywhere: nothing further is entered.
    MakeTree(L"D:\\cancel3", {L"a\\b\\", L"c\\d\\e.txt"});
    r = Walk(L"D:\\cancel3", [](Result& w, const std::wstring&) { w.stop = true; });
    EXPECT_EQ(r.entered, std::vector<std::wstring>{L"D:\\cancel3"});
    EXPECT_EQ(r.found, L"");
}

// A listing pattern must fit MAX_PATH: deeper folders are skipped.
TEST(WalkLimits, FoldersTooLongToListAreSkipped) {
    const std::wstring segment(40, L'p');
    std::wstring deep = L"D:\\long";
    CreateDirectoryW(deep.c_str(), nullptr);
    std::vector<std::wstring> chain;
    while (deep.size() < 300) {
        deep += L"\\" + segment;
        chain.push_back(deep);
        ASSERT_TRUE(CreateDirectoryW((L"\\\\?\\" + deep).c_str(), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS);
    }
    // A marker in the deepest folder that can still be listed is found ...
    std::wstring listable;
    for (const std::wstring& p : chain) {
        if (p.size() + 4 <= MAX_PATH - 1) listable = p;
    }
    ASSERT_FALSE(listable.empty());
    testsupport::WriteFileBytes(L"\\\\?\\" + listable + L"\\" + kMarker, {});
    EXPECT_EQ(Walk(L"D:\\long").found, listable);
    DeleteFileW((L"\\\\?\\" + listable + L"\\" + kMarker).c_str());

    // ... one deeper is not: the walk enters it (the status line shows it)
    // but cannot list it, so nothing below is entered.
    testsupport::WriteFileBytes(L"\\\\?\\" + chain.back() + L"\\" + kMarker, {});
    const Result r = Walk(L"D:\\long");
    EXPECT_EQ(r.found, L"");
    const auto unlistable = std::count_if(r.entered.begin(), r.entered.end(), [](const std::wstring& e) {
        return e.size() + 4 > static_cast<std::size_t>(MAX_PATH - 1);
    });
    EXPECT_EQ(unlistable, 1);
    // Entered: D:\long, the listable chain, and the first folder too long to list.
    const auto listed =
        std::count_if(chain.begin(), chain.end(), [&](const std::wstring& p) { return p.size() <= listable.size(); });
    EXPECT_EQ(static_cast<std::ptrdiff_t>(r.entered.size()), 2 + listed);
}

// The game reads the record through the ANSI functions: in the Japanese
// locale the script gives the prefix, code page 932.
struct SpellingCase {
    const wchar_t* path;
    bool spelt;
};

TEST(AnsiSpelling, ExactlyWhatTheCodePageHolds) {
    ASSERT_EQ(GetACP(), 932u) << "the prefix must run in the Japanese locale";
    const SpellingCase cases[] = {
        {L"", true},
        {L"D:\\\\Games\\Torvelin", true},
        {L"C:\\ゲーム\\蒼環トルヴェリン", true},
        {L"C:\\ｹﾞｰﾑ～①", true},           // half-width kana, the wave dash, a circled digit
        {L"D:\\게임", false},             // Hangul
        {L"D:\\Games\U0001F3AE", false},  // an emoji
        {L"D:\\Café", false},             // only a look-alike ("e") exists in 932
        {L"D:\\ABC\u00A5", false},        // the yen sign: 932 has only the backslash's byte for it
    };
    for (const SpellingCase& c : cases) {
        EXPECT_EQ(install::HasAnsiSpelling(c.path), c.spelt) << testing::PrintToString(std::wstring(c.path));
    }
}

// A folder the code page cannot spell is passed over with all below it; a
// Japanese name is entered like any other.
TEST(WalkAnsi, FoldersTheCodePageCannotSpellAreNotEntered) {
    MakeTree(L"D:\\ansi1", {L"게임\\" + kMarker, L"게임\\deeper\\", L"蒼環\\x.txt"});
    Result r = Walk(L"D:\\ansi1");
    EXPECT_EQ(r.found, L"");
    EXPECT_EQ(Sorted(r.entered), Sorted({L"D:\\ansi1", L"D:\\ansi1\\蒼環"}));

    MakeTree(L"D:\\ansi2", {L"게임\\" + kMarker, L"蒼環トルヴェリン\\" + kMarker});
    r = Walk(L"D:\\ansi2");
    EXPECT_EQ(r.found, L"D:\\ansi2\\蒼環トルヴェリン");
}

// Link fixtures made by the script (symbolic links on the host, which Wine
// lists as reparse-point folders):
//   D:\cycle: a\b\up -> a, a\b\top -> D:\cycle, self -> D:\cycle
//   D:\pair:  x\to-y -> y, y\to-x -> x
//   D:\linked: entry\game -> D:\elsewhere\Game, which holds the marker
TEST(WalkLinks, LinksBackOntoThePathAreNotEntered) {
    const Result r = Walk(L"D:\\cycle");
    EXPECT_EQ(Sorted(r.entered), Sorted({L"D:\\cycle", L"D:\\cycle\\a", L"D:\\cycle\\a\\b"}));
    EXPECT_EQ(r.found, L"");
}

TEST(WalkLinks, ACycleOfTwoLinksEndsAfterOneTurn) {
    const Result r = Walk(L"D:\\pair");
    EXPECT_EQ(Sorted(r.entered),
              Sorted({L"D:\\pair", L"D:\\pair\\x", L"D:\\pair\\x\\to-y", L"D:\\pair\\y", L"D:\\pair\\y\\to-x"}));
}

TEST(WalkLinks, AGameBehindALinkIsFound) {
    const Result r = Walk(L"D:\\linked");
    EXPECT_EQ(r.found, L"D:\\linked\\entry\\game");
}

// D:\manyN (N = 0 to 7): links DesktopN, DocumentsN, DownloadsN, MusicN,
// PicturesN and VideosN, all to D:\home (below it a\b, c and d\e\f), and the
// marker; made before the links in half of them and after in the other half,
// so that some folder lists links before the marker whatever order the disk
// lists entries in. The first link listed is searched; the others before the
// marker lead to a tree already searched to the end, and are passed over.
TEST(WalkLinks, ATreeBehindSeveralLinksIsSearchedOnce) {
    const wchar_t* const links[] = {L"Desktop", L"Documents", L"Downloads", L"Music", L"Pictures", L"Videos"};
    const std::vector<std::wstring> belowHome = {L"a", L"a\\b", L"c", L"d", L"d\\e", L"d\\e\\f"};
    int mostLinksFirst = 0;
    for (int i = 0; i < 8; ++i) {
        const std::wstring root = L"D:\\many" + std::to_wstring(i);
        SCOPED_TRACE(testing::PrintToString(root));
        const std::vector<std::wstring> order = testsupport::ListingOrder(root);
        const auto listedAt = [&order](const std::wstring& name) {
            return std::find(order.begin(), order.end(), name) - order.begin();
        };
        const auto markerAt = listedAt(kMarker);
        ASSERT_LT(markerAt, std::ssize(order));
        int linksFirst = 0;
        std::wstring firstLink;
        auto firstAt = markerAt;
        for (const wchar_t* link : links) {
            const std::wstring name = link + std::to_wstring(i);
            const auto at = listedAt(name);
            ASSERT_LT(at, std::ssize(order)) << testing::PrintToString(name);
            if (at < markerAt) ++linksFirst;
            if (at < firstAt) {
                firstAt = at;
                firstLink = root + L"\\" + name;
            }
        }
        mostLinksFirst = std::max(mostLinksFirst, linksFirst);

        const Result r = Walk(root);
        EXPECT_EQ(r.found, root);
        std::vector<std::wstring> expected = {root};
        if (linksFirst > 0) {
            expected.push_back(firstLink);
            for (const std::wstring& below : belowHome) expected.push_back(firstLink + L"\\" + below);
        }
        EXPECT_EQ(Sorted(r.entered), Sorted(expected)) << linksFirst << " links listed before the marker";
    }
    EXPECT_GE(mostLinksFirst, 2) << "no folder listed two links before the marker: nothing was passed over";
}

// D:\again1 and D:\again2 each link to D:\home. One search walks every
// fixed drive with one memory: a target searched to the end in one walk is
// not walked again in the next, and a walk of its own walks it.
TEST(WalkLinks, ASearchRemembersTargetsFromOneWalkToTheNext) {
    const std::vector<std::wstring> belowHome = {L"a", L"a\\b", L"c", L"d", L"d\\e", L"d\\e\\f"};
    const auto withHome = [&belowHome](const std::wstring& root) {
        std::vector<std::wstring> entered = {root, root + L"\\home"};
        for (const std::wstring& below : belowHome) entered.push_back(root + L"\\home\\" + below);
        return Sorted(entered);
    };
    install::SearchedLinks searched;
    EXPECT_EQ(Sorted(Walk(L"D:\\again1", {}, &searched).entered), withHome(L"D:\\again1"));
    EXPECT_EQ(Walk(L"D:\\again2", {}, &searched).entered, std::vector<std::wstring>{L"D:\\again2"});
    EXPECT_EQ(Sorted(Walk(L"D:\\again2").entered), withHome(L"D:\\again2"));
}

// D:\reachN (N = 0, 1): a link "far" to D:\deep at the end of a chain of
// three folders below "a" (N = 0) or "b" (N = 1), and a link to D:\deep named
// "b" or "a" beside the chain. The marker lies in D:\deep three folders down,
// too deep to list through the chain's path but not through the short link.
// A target left partly unlisted for its path's length is no target searched
// to the end: the short link is walked, and the marker found.
TEST(WalkLinks, ATargetTooDeepToListThroughOnePathIsWalkedThroughAShorterOne) {
    const std::wstring q(49, L'q');
    const std::wstring c(45, L'c');
    const std::wstring deep = L"\\" + q + L"\\" + q + L"\\" + q;
    const std::wstring chain = L"\\" + c + L"\\" + c + L"\\" + c;
    int chainFirst = 0;
    for (int i = 0; i < 2; ++i) {
        const std::wstring root = L"D:\\reach" + std::to_wstring(i);
        SCOPED_TRACE(testing::PrintToString(root));
        const std::wstring chainTop = i == 0 ? L"a" : L"b";
        const std::wstring shortLink = i == 0 ? L"b" : L"a";
        const std::vector<std::wstring> order = testsupport::ListingOrder(root);
        const auto chainAt = std::find(order.begin(), order.end(), chainTop);
        const auto shortAt = std::find(order.begin(), order.end(), shortLink);
        ASSERT_NE(chainAt, order.end());
        ASSERT_NE(shortAt, order.end());

        const Result r = Walk(root);
        EXPECT_EQ(r.found, root + L"\\" + shortLink + deep);
        if (chainAt < shortAt) {
            ++chainFirst;
            // Walked through the chain first, down to the folder it could not list.
            const std::wstring unlisted = root + L"\\" + chainTop + chain + L"\\far" + deep;
            ASSERT_GT(unlisted.size() + 4, static_cast<std::size_t>(MAX_PATH - 1));
            EXPECT_NE(std::find(r.entered.begin(), r.entered.end(), unlisted), r.entered.end());
        }
    }
    EXPECT_GE(chainFirst, 1) << "neither folder listed the chain first: nothing was left unlisted";
}

// The walk reports every entry that a listing gives ("." and ".." too),
// until it is stopped: from then on it only compares what is left.
TEST(WalkEntries, EveryListedEntryIsReportedUntilTheWalkStops) {
    MakeTree(L"D:\\entries", {L"f1", L"f2", L"f3", L"sub\\g1", L"sub\\g2"});
    const auto listed = [](const std::wstring& folder) {
        WIN32_FIND_DATAW entry;
        const os::UniqueFind listing(FindFirstFileW((folder + L"\\*.*").c_str(), &entry));
        int n = 0;
        if (listing) {
            do ++n;
            while (FindNextFileW(listing.get(), &entry));
        }
        return n;
    };
    const int all = listed(L"D:\\entries") + listed(L"D:\\entries\\sub");
    EXPECT_GE(all, 7);  // at least f1, f2, f3, sub, g1, g2 and the root's "."

    bool stop = false;
    std::wstring found;
    int entries = 0;
    install::SearchFolder(L"D:\\entries", stop, found, {}, [&] { ++entries; });
    EXPECT_EQ(entries, all);

    entries = 0;
    install::SearchFolder(L"D:\\entries", stop, found, {}, [&] {
        if (++entries == 3) stop = true;
    });
    EXPECT_EQ(entries, 3);
}

}  // namespace

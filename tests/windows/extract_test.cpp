// ExtractResource on real files under Wine: every case checks the exception's
// type, exact message and the system's error code it carries (or what the
// extraction returned), the target's bytes afterwards, and that the folder
// holds nothing else (no temporary file left behind).
#include "payload/update/extract.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <stdexcept>

#include "base/exception.h"
#include "os/elevation.h"
#include "os/unicode.h"
#include "payload/decoder.h"
#include "payload/memory_stream.h"
#include "payload/update/errors.h"
#include "payload/update/resource_source.h"
#include "product/names.h"
#include "tests/windows/support/files.h"
#include "tests/windows/support/process.h"

namespace {

using namespace testsupport;

// None: written. AlreadyThere and NotAnOriginal: returned, nothing written.
enum class Kind {
    None,
    AlreadyThere,
    NotAnOriginal,
    ResNotFound,
    FCreateError,
    ReadError,
    WriteError,
    CorruptData,
    Other
};

struct Outcome {
    Kind kind = Kind::None;
    std::string message;
    DWORD code = 0;                // the system's error code the exception carries
    const char* advice = nullptr;  // its line of advice
};

// The game executable the update replaces, and the temporary file it writes
// beside it (what a killed run leaves behind).
const std::wstring kGame = product::kGameExecutable<wchar_t>.text;
const std::wstring kLeftover = product::kTemporaryFile<wchar_t>.text;

// The containers of test_containers.rc.in: NAME with its info record NAME_INFO
// and, for some, the accepted originals NAME_ORIGINALS.
payload::Extracted ExtractTestContainer(const std::wstring& resource, const std::wstring& target,
                                        const payload::ExtractObserver& observer = {},
                                        payload::ElevationCheck elevated = os::ProcessIsElevated) {
    const std::wstring info = resource + L"_INFO", originals = resource + L"_ORIGINALS";
    return payload::ExtractResource({product::kPayloadResourceType, resource, info, originals}, target, kLeftover,
                                    observer, elevated);
}

// The two answers to whether the program runs elevated, whatever Wine's
// prefix would say.
bool Elevated() { return true; }
bool NotElevated() { return false; }

Outcome Extract(const std::wstring& resource, const std::wstring& target, const payload::ExtractObserver& observer = {},
                payload::ElevationCheck elevated = os::ProcessIsElevated) {
    const auto failure = [](Kind kind, const base::Exception& e) {
        return Outcome{kind, e.message(), e.systemError(), e.advice()};
    };
    try {
        switch (ExtractTestContainer(resource, target, observer, elevated)) {
            case payload::Extracted::Written: return {};
            case payload::Extracted::AlreadyThere: return {Kind::AlreadyThere, ""};
            case payload::Extracted::NotAnOriginal: return {Kind::NotAnOriginal, ""};
        }
        return {Kind::Other, "an outcome out of range"};
    } catch (const payload::EResNotFound& e) {
        return failure(Kind::ResNotFound, e);
    } catch (const payload::EFCreateError& e) {
        return failure(Kind::FCreateError, e);
    } catch (const payload::EReadError& e) {
        return failure(Kind::ReadError, e);
    } catch (const payload::EWriteError& e) {
        return failure(Kind::WriteError, e);
    } catch (const payload::ECorruptData& e) {
        return failure(Kind::CorruptData, e);
    } catch (const std::exception& e) {
        return {Kind::Other, e.what()};
    }
}

payload::ResourceSource Resource(const wchar_t* name) {
    return payload::ResourceSource(GetModuleHandleW(nullptr), product::kPayloadResourceType, name);
}

Bytes Decoded(const wchar_t* resource) {
    payload::ResourceSource source = Resource(resource);
    payload::VectorSink sink;
    payload::DecodePayload(source, sink);
    return sink.bytes;
}

// The one executable that LISTED replaces.
Bytes AcceptedOriginal() {
    const payload::ResourceSource original = Resource(L"ORIGINAL_GAME");
    return Bytes(original.Data(), original.Data() + original.Size());
}

std::string FCreate(const std::wstring& target) { return "ファイル " + os::Narrow(target) + " を作成できません"; }
const std::string kReadError = "ストリームからの読み込みエラー";
const std::string kWriteError = "ストリームへの書き込みエラー";
const std::string kCorrupt = "圧縮データが壊れています";

// What a case starts from, in a fresh scratch folder `dir`.
struct Start {
    std::wstring target;       // the path passed, exactly
    std::wstring folder;       // where the target would be; its listing is compared
    std::optional<Bytes> old;  // the target's bytes before, if it exists (empty for a folder)
    os::UniqueFile held{};     // a file kept open (by "another program") while the case runs
};

struct Case {
    const char* what;
    const wchar_t* resource;
    std::function<Start(const ScratchFolder&)> prepare;
    Kind kind;
    // Expected message; empty for none. "@target" stands for FCreate(target),
    // "@temporary" for FCreate of the temporary file beside it.
    std::string message;
    DWORD code = 0;                // the system's error code the exception carries
    bool leftoverStays = false;    // a leftover the case made cannot be removed
    const char* advice = nullptr;  // the line of advice the exception carries
};

Start Target(const ScratchFolder& dir, const Bytes& old, DWORD attributes = 0) {
    WriteFileBytes(dir / kGame, old);
    if (attributes && !SetFileAttributesW((dir / kGame).c_str(), attributes))
        throw std::runtime_error("cannot set the target's attributes");
    return {dir / kGame, dir.Path(), old};
}

Start OldTarget(const ScratchFolder& dir, std::size_t size, DWORD attributes = 0) {
    return Target(dir, OldContent(size), attributes);
}

const char* const kTargetMessage = "@target";
const char* const kTemporaryMessage = "@temporary";

std::string MessageFor(const Case& c, const Start& s) {
    if (c.message == kTargetMessage) return FCreate(s.target);
    if (c.message == kTemporaryMessage) return FCreate(payload::TemporaryPathFor(s.target, kLeftover));
    return c.message;
}

// A leftover of a killed run that another program keeps open, sharing
// reading and writing but not deletion (as an indexer might).
Start LeftoverHeldOpen(const ScratchFolder& dir) {
    WriteFileBytes(dir / kLeftover, Bytes(5000, 0xEE));
    Start s = OldTarget(dir, 300);
    s.held.reset(CreateFileW((dir / kLeftover).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                             OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!s.held) throw std::runtime_error("cannot open the leftover");
    return s;
}

// Which file a name stands for and when it was last written: a file written
// anew (even with the same bytes) or moved into place differs.
struct Stamp {
    DWORD volume = 0, indexHigh = 0, indexLow = 0;
    FILETIME written{};
    bool operator==(const Stamp& o) const {
        return volume == o.volume && indexHigh == o.indexHigh && indexLow == o.indexLow &&
               CompareFileTime(&written, &o.written) == 0;
    }
};

std::optional<Stamp> StampOf(const std::wstring& path) {
    os::UniqueFile file(CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    BY_HANDLE_FILE_INFORMATION info;
    if (!file || !GetFileInformationByHandle(file.get(), &info)) return std::nullopt;
    return Stamp{info.dwVolumeSerialNumber, info.nFileIndexHigh, info.nFileIndexLow, info.ftLastWriteTime};
}

// Runs one case and checks everything about the result.
void Check(const Case& c, const Start& s, payload::ElevationCheck elevated) {
    const std::set<std::wstring> before = ListFolder(s.folder);
    const DWORD attributesBefore = GetFileAttributesW(s.target.c_str());
    const std::optional<Stamp> stampBefore = StampOf(s.target);
    const Outcome got = Extract(c.resource, s.target, {}, elevated);
    EXPECT_EQ(int(got.kind), int(c.kind)) << got.message;
    EXPECT_EQ(got.message, MessageFor(c, s));
    EXPECT_EQ(got.code, c.code);
    EXPECT_STREQ(got.advice, c.advice);

    std::set<std::wstring> expected = before;
    if (!c.leftoverStays) expected.erase(kLeftover);  // a leftover, if the case made one
    if (c.kind == Kind::None) {
        expected.insert(s.target.substr(s.target.find_last_of(L'\\') + 1));
        EXPECT_EQ(ReadFileBytes(s.target), Decoded(c.resource));
        // The new file keeps the player's read-only setting, and only that.
        const bool wasReadOnly = s.old && (attributesBefore & FILE_ATTRIBUTE_READONLY);
        EXPECT_EQ(bool(GetFileAttributesW(s.target.c_str()) & FILE_ATTRIBUTE_READONLY), wasReadOnly);
    } else if (!s.old) {
        EXPECT_FALSE(Exists(s.target));
    } else if (!(GetFileAttributesW(s.target.c_str()) & FILE_ATTRIBUTE_DIRECTORY)) {
        EXPECT_EQ(ReadFileBytes(s.target), *s.old);
        EXPECT_EQ(GetFileAttributesW(s.target.c_str()), attributesBefore);
        EXPECT_TRUE(StampOf(s.target) == stampBefore) << "the target was written or replaced";
    }
    EXPECT_EQ(ListFolder(s.folder), expected);
}

TEST(ExtractResource, Matrix) {
    const Case cases[] = {
        {"target missing: created", L"GOOD",
         [](const ScratchFolder& d) {
             return Start{d / kGame, d.Path(), std::nullopt};
         },
         Kind::None, ""},
        {"target longer than the output: ends at the output's size", L"GOOD",
         [](const ScratchFolder& d) { return OldTarget(d, 2 * 1024 * 1024 + 7); }, Kind::None, ""},
        {"target shorter than the output", L"GOOD", [](const ScratchFolder& d) { return OldTarget(d, 10); }, Kind::None,
         ""},
        {"several blocks written", L"LARGE", [](const ScratchFolder& d) { return OldTarget(d, 1000); }, Kind::None, ""},
        {"drive-root style doubled separator", L"GOOD",
         [](const ScratchFolder& d) {
             Start s = OldTarget(d, 100);
             s.target = d.Path() + L"\\\\" + kGame;
             return s;
         },
         Kind::None, ""},
        {"Japanese folder name", L"GOOD",
         [](const ScratchFolder& d) {
             CreateDirectoryW((d / L"蒼環トルヴェリン").c_str(), nullptr);
             return Start{d / (L"蒼環トルヴェリン\\" + kGame), d / L"蒼環トルヴェリン", std::nullopt};
         },
         Kind::None, ""},
        {"leftover of a killed run is removed", L"GOOD",
         [](const ScratchFolder& d) {
             WriteFileBytes(d / kLeftover, Bytes(5000, 0xEE));
             return OldTarget(d, 300);
         },
         Kind::None, ""},
        // A leftover that cannot be removed is named, with the system's
        // code, after the wait for a busy file; the target is not touched.
        {"leftover held open without delete sharing", L"GOOD", LeftoverHeldOpen, Kind::FCreateError, kTemporaryMessage,
         ERROR_SHARING_VIOLATION, true},
        {"leftover is a folder with a file in it", L"GOOD",
         [](const ScratchFolder& d) {
             MakePath(d / (kLeftover + L"\\inside.dat"));
             return OldTarget(d, 300);
         },
         Kind::FCreateError, kTemporaryMessage, ERROR_ACCESS_DENIED, true},
        {"folder missing", L"GOOD",
         [](const ScratchFolder& d) {
             return Start{d / (L"存在しない\\" + kGame), d.Path(), std::nullopt};
         },
         Kind::FCreateError, kTargetMessage, ERROR_PATH_NOT_FOUND},
        // A read-only game (copied from its CD) is replaced, and the new file
        // is read-only too; a failure leaves the old one read-only.
        {"read-only target", L"GOOD",
         [](const ScratchFolder& d) { return OldTarget(d, 4096, FILE_ATTRIBUTE_READONLY); }, Kind::None, ""},
        {"read-only archived target", L"GOOD",
         [](const ScratchFolder& d) { return OldTarget(d, 4096, FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_ARCHIVE); },
         Kind::None, ""},
        {"read-only target, corrupt container", L"CORRUPT",
         [](const ScratchFolder& d) { return OldTarget(d, 4096, FILE_ATTRIBUTE_READONLY); }, Kind::CorruptData,
         kCorrupt},
        {"read-only target, short container", L"SHORT",
         [](const ScratchFolder& d) { return OldTarget(d, 4096, FILE_ATTRIBUTE_READONLY); }, Kind::ReadError,
         kReadError},
        // Windows refuses to create a file over a hidden or system one, and
        // no game ships so: refused before anything is written, attributes
        // kept, the attribute named.
        {"hidden target", L"GOOD", [](const ScratchFolder& d) { return OldTarget(d, 4096, FILE_ATTRIBUTE_HIDDEN); },
         Kind::FCreateError, kTargetMessage, ERROR_ACCESS_DENIED, false, payload::kHiddenTargetAdvice},
        {"system target", L"GOOD", [](const ScratchFolder& d) { return OldTarget(d, 4096, FILE_ATTRIBUTE_SYSTEM); },
         Kind::FCreateError, kTargetMessage, ERROR_ACCESS_DENIED, false, payload::kSystemTargetAdvice},
        {"read-only hidden target", L"GOOD",
         [](const ScratchFolder& d) { return OldTarget(d, 4096, FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN); },
         Kind::FCreateError, kTargetMessage, ERROR_ACCESS_DENIED, false, payload::kHiddenTargetAdvice},
        {"hidden system target, with a leftover", L"GOOD",
         [](const ScratchFolder& d) {
             WriteFileBytes(d / kLeftover, Bytes(5000, 0xEE));
             return OldTarget(d, 4096, FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM);
         },
         Kind::FCreateError, kTargetMessage, ERROR_ACCESS_DENIED, false, payload::kHiddenSystemTargetAdvice},
        {"target is a folder", L"GOOD",
         [](const ScratchFolder& d) {
             CreateDirectoryW((d / kGame).c_str(), nullptr);
             return Start{d / kGame, d.Path(), Bytes{}};
         },
         Kind::FCreateError, kTargetMessage, ERROR_ACCESS_DENIED},
        // The decoder's own failures carry no system error code.
        {"short container", L"SHORT", [](const ScratchFolder& d) { return OldTarget(d, 4096); }, Kind::ReadError,
         kReadError},
        {"corrupt container", L"CORRUPT", [](const ScratchFolder& d) { return OldTarget(d, 4096); }, Kind::CorruptData,
         kCorrupt},
        {"checksum mismatch", L"BADCRC", [](const ScratchFolder& d) { return OldTarget(d, 4096); }, Kind::CorruptData,
         kCorrupt},
        {"size mismatch", L"BADSIZE", [](const ScratchFolder& d) { return OldTarget(d, 4096); }, Kind::CorruptData,
         kCorrupt},
        {"garbled info record", L"GARBLED", [](const ScratchFolder& d) { return OldTarget(d, 4096); },
         Kind::CorruptData, kCorrupt},
        {"corrupt container removes a leftover too", L"CORRUPT",
         [](const ScratchFolder& d) {
             WriteFileBytes(d / kLeftover, Bytes(5000, 0xEE));
             return OldTarget(d, 300);
         },
         Kind::CorruptData, kCorrupt},
        {"resource missing", L"NOSUCH", [](const ScratchFolder& d) { return OldTarget(d, 4096); }, Kind::ResNotFound,
         "NOSUCH リソースが見つかりません"},
        {"info record missing", L"NOINFO", [](const ScratchFolder& d) { return OldTarget(d, 4096); }, Kind::ResNotFound,
         "NOINFO_INFO リソースが見つかりません"},
        // With the accepted originals: only they are replaced.
        {"accepted original: replaced", L"LISTED", [](const ScratchFolder& d) { return Target(d, AcceptedOriginal()); },
         Kind::None, ""},
        {"accepted original, with a leftover: replaced", L"LISTED",
         [](const ScratchFolder& d) {
             WriteFileBytes(d / kLeftover, Bytes(5000, 0xEE));
             return Target(d, AcceptedOriginal());
         },
         Kind::None, ""},
        {"already the carried executable: nothing written", L"LISTED",
         [](const ScratchFolder& d) { return Target(d, Decoded(L"LISTED")); }, Kind::AlreadyThere, ""},
        {"another executable: nothing written", L"LISTED", [](const ScratchFolder& d) { return OldTarget(d, 7000); },
         Kind::NotAnOriginal, ""},
        {"the accepted original one byte longer: nothing written", L"LISTED",
         [](const ScratchFolder& d) {
             Bytes longer = AcceptedOriginal();
             longer.push_back(0);
             return Target(d, longer);
         },
         Kind::NotAnOriginal, ""},
        {"no target: nothing created", L"LISTED",
         [](const ScratchFolder& d) {
             return Start{d / kGame, d.Path(), std::nullopt};
         },
         Kind::NotAnOriginal, ""},
        {"read-only accepted original: replaced", L"LISTED",
         [](const ScratchFolder& d) { return Target(d, AcceptedOriginal(), FILE_ATTRIBUTE_READONLY); }, Kind::None, ""},
        {"read-only other executable: nothing written", L"LISTED",
         [](const ScratchFolder& d) { return OldTarget(d, 7000, FILE_ATTRIBUTE_READONLY); }, Kind::NotAnOriginal, ""},
        {"garbled list of originals", L"BADLIST", [](const ScratchFolder& d) { return Target(d, AcceptedOriginal()); },
         Kind::CorruptData, kCorrupt},
    };
    // None of these is helped by an administrator's rights (a hidden file, a
    // folder of the target's name): the same advice, elevated or not.
    for (const payload::ElevationCheck elevated : {Elevated, NotElevated}) {
        SCOPED_TRACE(elevated() ? "elevated" : "not elevated");
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            ScratchFolder dir;
            Check(c, c.prepare(dir), elevated);
        }
    }
}

TEST(ExtractResource, TargetHeldOpenWithNoSharingIsLeftAlone) {
    ScratchFolder dir;
    const Start s = OldTarget(dir, 4096);
    os::UniqueFile held(
        CreateFileW(s.target.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    ASSERT_TRUE(held);
    const Outcome got = Extract(L"GOOD", s.target);
    EXPECT_EQ(int(got.kind), int(Kind::FCreateError));
    EXPECT_EQ(got.message, FCreate(s.target));
    EXPECT_EQ(got.code, DWORD(ERROR_SHARING_VIOLATION));
    EXPECT_STREQ(got.advice, payload::kTargetInUseAdvice) << "the game is running: close it";
    held.reset();
    EXPECT_EQ(ReadFileBytes(s.target), *s.old);
    EXPECT_EQ(ListFolder(dir.Path()), std::set<std::wstring>{kGame});
}

// Another program (the game folder is often writable by the user's unelevated
// programs) plants a hard link under the temporary file's name, to a file
// outside the folder, after the leftover was removed and before the temporary
// file is created: creating it fails, and neither the file behind the link nor
// the old target is touched. (Wine's CreateSymbolicLinkW creates nothing; a
// hard link is what it can plant.)
TEST(ExtractResource, LinkPlantedAsTheTemporaryFileIsNotWrittenThrough) {
    ScratchFolder dir, outside;
    const Start s = OldTarget(dir, 4096);
    const std::wstring victim = outside / L"victim.dat";
    const Bytes victimBytes = OldContent(3000);
    WriteFileBytes(victim, victimBytes);
    WriteFileBytes(dir / kLeftover, Bytes(100, 0xEE));  // a leftover to be removed first
    const std::wstring temporary = payload::TemporaryPathFor(s.target, kLeftover);

    struct Planter {
        const std::wstring* temporary;
        const std::wstring* victim;
        bool leftoverGone = false, planted = false;
    } planter{&temporary, &victim};
    payload::ExtractObserver observer;
    observer.beforeCreate = [&planter] {
        planter.leftoverGone = !Exists(*planter.temporary);
        planter.planted = CreateHardLinkW(planter.temporary->c_str(), planter.victim->c_str(), nullptr) != FALSE;
    };
    const Outcome got = Extract(L"GOOD", s.target, observer);
    EXPECT_TRUE(planter.leftoverGone) << "the step comes after the leftover's removal";
    ASSERT_TRUE(planter.planted) << "CreateHardLinkW failed: " << GetLastError();
    EXPECT_EQ(int(got.kind), int(Kind::FCreateError)) << got.message;
    EXPECT_EQ(got.message, FCreate(s.target));
    EXPECT_EQ(got.code, DWORD(ERROR_FILE_EXISTS));
    EXPECT_EQ(got.advice, nullptr);
    EXPECT_EQ(ReadFileBytes(victim), victimBytes);
    EXPECT_EQ(ReadFileBytes(s.target), *s.old);
    // The link stays (it is not the extraction's to remove); the next run
    // removes it as a leftover, which leaves the file behind it as it is.
    EXPECT_EQ(ListFolder(dir.Path()), (std::set<std::wstring>{kGame, kLeftover}));
    const Outcome next = Extract(L"GOOD", s.target);
    EXPECT_EQ(int(next.kind), int(Kind::None)) << next.message;
    EXPECT_EQ(ReadFileBytes(s.target), Decoded(L"GOOD"));
    EXPECT_EQ(ReadFileBytes(victim), victimBytes);
    EXPECT_EQ(ListFolder(dir.Path()), std::set<std::wstring>{kGame});
}

// A target path of the longest length Windows takes without "\\?\" (MAX_PATH
// less its terminating null): the temporary file beside it must fit as well.
TEST(ExtractResource, TargetPathOfTheLongestPlainLength) {
    ScratchFolder dir;
    const std::size_t folderLength = MAX_PATH - 1 - (L"\\" + kGame).size();
    ASSERT_LT(dir.Path().size() + 1, folderLength);
    const std::wstring folder = dir / std::wstring(folderLength - dir.Path().size() - 1, L'x');
    ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr)) << GetLastError();
    const std::wstring target = folder + L"\\" + kGame;
    ASSERT_EQ(target.size(), 259u);
    EXPECT_LE(payload::TemporaryPathFor(target, kLeftover).size(), target.size());
    EXPECT_EQ(payload::TemporaryPathFor(target, kLeftover), folder + L"\\" + kLeftover);
    WriteFileBytes(target, OldContent(4096));

    const Outcome got = Extract(L"GOOD", target);
    EXPECT_EQ(int(got.kind), int(Kind::None)) << got.message;
    EXPECT_EQ(ReadFileBytes(target), Decoded(L"GOOD"));
    EXPECT_EQ(ListFolder(folder), std::set<std::wstring>{kGame});
}

// Another program (a virus scanner) holding a file open for a given time,
// with no sharing or sharing everything: a helper process (this program, see
// main) opens it, from the observer just before the final move (the finished
// temporary file) or before the extraction starts.
enum class Sharing { None, All };

class HeldFile {
public:
    HeldFile(std::wstring path, DWORD holdMs, Sharing sharing = Sharing::None)
        : path_(std::move(path)), holdMs_(holdMs), sharing_(sharing) {}

    payload::ExtractObserver HoldBeforeMove() {
        payload::ExtractObserver observer;
        observer.beforeMove = [this] { Hold(); };
        return observer;
    }
    // Returns once the helper has the file open.
    void Hold() {
        const std::wstring eventName = L"UpdaterHoldTest-" + std::to_wstring(GetCurrentProcessId());
        os::UniqueKernelHandle holding(CreateEventW(nullptr, TRUE, FALSE, eventName.c_str()));
        wchar_t self[MAX_PATH];
        GetModuleFileNameW(nullptr, self, MAX_PATH);
        helper_.emplace(self, L"--hold \"" + path_ + L"\" " + std::to_wstring(holdMs_) + L" " + eventName +
                                  (sharing_ == Sharing::All ? L" --share-all" : L""));
        const HANDLE waits[] = {holding.get(), helper_->Handle()};
        held_ = WaitForMultipleObjects(2, waits, FALSE, DWORD(kDeadline.count())) == WAIT_OBJECT_0;
    }
    // Whether the helper had the file and let it go again without fault.
    bool HeldAndReleased() const { return held_ && helper_ && helper_->WaitForExit() == std::optional<DWORD>(0); }

private:
    std::wstring path_;
    DWORD holdMs_;
    Sharing sharing_;
    std::optional<ChildProcess> helper_;
    bool held_ = false;
};

// The move is retried for about two seconds: a short hold is waited out.
TEST(ExtractResource, NewFileHeldOpenForAMomentIsStillMovedIntoPlace) {
    ScratchFolder dir;
    const Start s = OldTarget(dir, 4096);
    HeldFile held(payload::TemporaryPathFor(s.target, kLeftover), 400);
    const Outcome got = Extract(L"GOOD", s.target, held.HoldBeforeMove());
    EXPECT_TRUE(held.HeldAndReleased());
    EXPECT_EQ(int(got.kind), int(Kind::None)) << got.message;
    EXPECT_EQ(ReadFileBytes(s.target), Decoded(L"GOOD"));
    EXPECT_EQ(ListFolder(dir.Path()), std::set<std::wstring>{kGame});
}

// A hold beyond the bound: the create error, carrying the sharing violation
// as its cause; the old file intact, and the new one removed once let go.
TEST(ExtractResource, NewFileHeldOpenTooLongFailsAndLeavesTheOldFile) {
    ScratchFolder dir;
    const Start s = OldTarget(dir, 4096);
    HeldFile held(payload::TemporaryPathFor(s.target, kLeftover), 3000);
    const Outcome got = Extract(L"GOOD", s.target, held.HoldBeforeMove());
    EXPECT_TRUE(held.HeldAndReleased());
    EXPECT_EQ(int(got.kind), int(Kind::FCreateError)) << got.message;
    EXPECT_EQ(got.message, FCreate(s.target));
    EXPECT_EQ(got.code, DWORD(ERROR_SHARING_VIOLATION));
    EXPECT_EQ(got.advice, nullptr) << "the new file is held, not the game";
    EXPECT_EQ(ReadFileBytes(s.target), *s.old);
    EXPECT_EQ(ListFolder(dir.Path()), std::set<std::wstring>{kGame});
}

// The same with a read-only game: the attribute lifted for the move is put
// back on the old file, which stays as it was.
TEST(ExtractResource, ReadOnlyTargetKeepsItsAttributeWhenTheMoveFails) {
    ScratchFolder dir;
    const Start s = OldTarget(dir, 4096, FILE_ATTRIBUTE_READONLY);
    const DWORD before = GetFileAttributesW(s.target.c_str());
    HeldFile held(payload::TemporaryPathFor(s.target, kLeftover), 3000);
    const Outcome got = Extract(L"GOOD", s.target, held.HoldBeforeMove());
    EXPECT_TRUE(held.HeldAndReleased());
    EXPECT_EQ(int(got.kind), int(Kind::FCreateError)) << got.message;
    EXPECT_EQ(got.code, DWORD(ERROR_SHARING_VIOLATION));
    EXPECT_EQ(ReadFileBytes(s.target), *s.old);
    EXPECT_EQ(GetFileAttributesW(s.target.c_str()), before);
    EXPECT_EQ(ListFolder(dir.Path()), std::set<std::wstring>{kGame});
}

// What the update does with a read-only game, seen while it runs (Wine run as
// root would let a read-only file be opened for writing and replaced, so the
// result alone would not show it): the old file is held with no sharing while
// the new one is written, read-only still, and only for the move is the
// attribute lifted.
TEST(ExtractResource, ReadOnlyTargetIsHeldAndItsAttributeLiftedOnlyForTheMove) {
    ScratchFolder dir;
    const Start s = OldTarget(dir, 4096, FILE_ATTRIBUTE_READONLY);
    struct Seen {
        const std::wstring* target;
        DWORD openError = 0, attributesWhileWriting = 0, attributesBeforeMove = 0;
    } seen{&s.target};
    payload::ExtractObserver observer;
    observer.beforeCreate = [&seen] {
        os::UniqueFile probe(CreateFileW(seen.target->c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                         nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
        seen.openError = probe ? 0 : GetLastError();
        seen.attributesWhileWriting = GetFileAttributesW(seen.target->c_str());
    };
    observer.beforeMove = [&seen] { seen.attributesBeforeMove = GetFileAttributesW(seen.target->c_str()); };
    const Outcome got = Extract(L"GOOD", s.target, observer);
    EXPECT_EQ(int(got.kind), int(Kind::None)) << got.message;
    EXPECT_EQ(seen.openError, DWORD(ERROR_SHARING_VIOLATION)) << "the game executable is held while writing";
    EXPECT_TRUE(seen.attributesWhileWriting & FILE_ATTRIBUTE_READONLY);
    EXPECT_NE(seen.attributesBeforeMove, INVALID_FILE_ATTRIBUTES);
    EXPECT_FALSE(seen.attributesBeforeMove & FILE_ATTRIBUTE_READONLY) << "lifted for the move";
    EXPECT_EQ(ReadFileBytes(s.target), Decoded(L"GOOD"));
    EXPECT_TRUE(GetFileAttributesW(s.target.c_str()) & FILE_ATTRIBUTE_READONLY);
    EXPECT_EQ(ListFolder(dir.Path()), std::set<std::wstring>{kGame});
}

// A virus scanner or Explorer reading the icon has the game executable open
// with no sharing for half a second as the update starts: the open is retried
// and the update goes through. (Held for the whole run, it is the game
// running: TargetHeldOpenWithNoSharingIsLeftAlone.)
TEST(ExtractResource, TargetHeldOpenForAMomentIsStillUpdated) {
    ScratchFolder dir;
    const Start s = OldTarget(dir, 4096);
    HeldFile held(s.target, 500);
    held.Hold();
    {
        const os::UniqueFile probe(
            CreateFileW(s.target.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
        const DWORD error = GetLastError();
        ASSERT_FALSE(probe) << "the target must be held as the update starts";
        ASSERT_EQ(error, DWORD(ERROR_SHARING_VIOLATION));
    }
    const Outcome got = Extract(L"GOOD", s.target);
    EXPECT_TRUE(held.HeldAndReleased());
    EXPECT_EQ(int(got.kind), int(Kind::None)) << got.message;
    EXPECT_EQ(ReadFileBytes(s.target), Decoded(L"GOOD"));
    EXPECT_EQ(ListFolder(dir.Path()), std::set<std::wstring>{kGame});
}

// A scanner reading the leftover of a killed run as the update starts, sharing
// everything as scanners do: its removal leaves the name taken until the
// scanner lets go, and the new file is created only then.
TEST(ExtractResource, LeftoverReadByAScannerIsWaitedOut) {
    ScratchFolder dir;
    WriteFileBytes(dir / kLeftover, Bytes(5000, 0xEE));
    const Start s = OldTarget(dir, 4096);
    HeldFile held(dir / kLeftover, 500, Sharing::All);
    held.Hold();
    const Outcome got = Extract(L"GOOD", s.target);
    EXPECT_TRUE(held.HeldAndReleased());
    EXPECT_EQ(int(got.kind), int(Kind::None)) << got.message << " (" << got.code << ")";
    EXPECT_EQ(ReadFileBytes(s.target), Decoded(L"GOOD"));
    EXPECT_EQ(ListFolder(dir.Path()), std::set<std::wstring>{kGame});
}

// Held past the bound: the leftover is named with the scanner's sharing
// violation, and nothing else changes; once the scanner lets go, the
// leftover's removal completes.
TEST(ExtractResource, LeftoverReadByAScannerTooLongIsNamed) {
    ScratchFolder dir;
    WriteFileBytes(dir / kLeftover, Bytes(5000, 0xEE));
    const Start s = OldTarget(dir, 4096);
    HeldFile held(dir / kLeftover, 3000, Sharing::All);
    held.Hold();
    const Outcome got = Extract(L"GOOD", s.target);
    EXPECT_TRUE(held.HeldAndReleased());
    EXPECT_EQ(int(got.kind), int(Kind::FCreateError)) << got.message;
    EXPECT_EQ(got.message, FCreate(dir / kLeftover));
    EXPECT_EQ(got.code, DWORD(ERROR_SHARING_VIOLATION));
    EXPECT_EQ(ReadFileBytes(s.target), *s.old);
    EXPECT_EQ(ListFolder(dir.Path()), std::set<std::wstring>{kGame});
}

// A game folder where the user may not create a file (Program Files for a
// standard account): without an administrator's rights the error says to
// start SETUP.EXE again as administrator; elevated, the system's text for the
// code stays. The kernel's sysfs, where no one may create a file (root
// included), stands for such a folder.
TEST(ExtractResource, RefusedFolderAdvisesAdministratorOnlyWhenNotElevated) {
    const std::wstring folder = L"Z:\\sys";
    if (GetFileAttributesW(folder.c_str()) == INVALID_FILE_ATTRIBUTES) GTEST_SKIP() << "no Z:\\sys in this prefix";
    const std::wstring target = folder + L"\\" + kGame;
    ASSERT_FALSE(Exists(target));
    const struct {
        payload::ElevationCheck elevated;
        const char* advice;
    } cases[] = {{NotElevated, payload::kRunAsAdministratorAdvice}, {Elevated, nullptr}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.elevated() ? "elevated" : "not elevated");
        const Outcome got = Extract(L"GOOD", target, {}, c.elevated);
        EXPECT_EQ(int(got.kind), int(Kind::FCreateError)) << got.message;
        EXPECT_EQ(got.message, FCreate(target));
        EXPECT_EQ(got.code, DWORD(ERROR_ACCESS_DENIED));
        EXPECT_STREQ(got.advice, c.advice);
        EXPECT_FALSE(Exists(target));
        EXPECT_FALSE(Exists(payload::TemporaryPathFor(target, kLeftover)));
    }
}

// The game running from the target: Windows (and Wine) refuse to open a
// running executable for writing.
TEST(ExtractResource, RunningGameIsLeftAlone) {
    ScratchFolder dir;
    wchar_t self[MAX_PATH];
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    ASSERT_TRUE(CopyFileW(self, (dir / kGame).c_str(), FALSE));
    const Bytes old = ReadFileBytes(dir / kGame);
    ChildProcess game(dir / kGame, L"--wait");
    ASSERT_FALSE(game.WaitForExit(500ms)) << "the stand-in game must keep running";

    const Outcome got = Extract(L"GOOD", dir / kGame);
    EXPECT_EQ(int(got.kind), int(Kind::FCreateError));
    EXPECT_EQ(got.message, FCreate(dir / kGame));
    EXPECT_EQ(got.code, DWORD(ERROR_SHARING_VIOLATION));
    EXPECT_STREQ(got.advice, payload::kTargetInUseAdvice);
    game.Kill();
    EXPECT_EQ(ReadFileBytes(dir / kGame), old);
    EXPECT_EQ(ListFolder(dir.Path()), std::set<std::wstring>{kGame});
}

// A tiny drive that fills up while the new file is written (a tmpfs mapped as a
// Wine drive by scripts/windows-tests.sh, which needs root to mount it).
TEST(ExtractResource, FullDiskLeavesTheOldFile) {
    const std::wstring drive = FullDiskDrive();
    if (drive.empty()) GTEST_SKIP() << kNoFullDisk;
    const std::wstring folder = drive + L"\\full-disk-" + std::to_wstring(GetCurrentProcessId());
    ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr)) << GetLastError();
    const std::wstring target = folder + L"\\" + kGame;
    const Bytes old = OldContent(64 * 1024);
    WriteFileBytes(target, old);

    const Outcome got = Extract(L"LARGE", target);
    EXPECT_EQ(int(got.kind), int(Kind::WriteError)) << got.message;
    EXPECT_EQ(got.message, kWriteError);
    EXPECT_EQ(got.code, DWORD(ERROR_DISK_FULL));
    EXPECT_EQ(ReadFileBytes(target), old);
    EXPECT_EQ(ListFolder(folder), std::set<std::wstring>{kGame});
    RemoveTree(folder);
}

// A run killed while the new file is being written: a helper process (this
// program, see main) stops after the first block has reached the temporary
// file and waits there to be killed. The old file must be intact, and the
// next extraction must clear the leftover.
TEST(ExtractResource, KilledWhileWritingLeavesTheOldFileAndTheNextRunCleansUp) {
    ScratchFolder dir;
    const Start s = OldTarget(dir, 150 * 1024);
    const std::wstring eventName = L"UpdaterExtractTest-" + std::to_wstring(GetCurrentProcessId());
    os::UniqueKernelHandle reached(CreateEventW(nullptr, TRUE, FALSE, eventName.c_str()));
    ASSERT_TRUE(reached);

    wchar_t self[MAX_PATH];
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    ChildProcess helper(self, L"--extract-and-wait \"" + s.target + L"\" " + eventName);
    const HANDLE waits[] = {reached.get(), helper.Handle()};
    ASSERT_EQ(WaitForMultipleObjects(2, waits, FALSE, DWORD(kDeadline.count())), WAIT_OBJECT_0)
        << "the helper ended or never reached its first block";
    helper.Kill();

    EXPECT_EQ(ReadFileBytes(s.target), *s.old);
    const std::wstring leftover = payload::TemporaryPathFor(s.target, kLeftover);
    ASSERT_TRUE(Exists(leftover)) << "the kill came after the first block: its file is still there";
    EXPECT_GE(ReadFileBytes(leftover).size(), 1024u * 1024u);

    const Outcome next = Extract(L"GOOD", s.target);
    EXPECT_EQ(int(next.kind), int(Kind::None)) << next.message;
    EXPECT_EQ(ReadFileBytes(s.target), Decoded(L"GOOD"));
    EXPECT_EQ(ListFolder(dir.Path()), std::set<std::wstring>{kGame});
}

}  // namespace

// Helper modes, for the tests that need a second process:
//   --wait                              stay alive until killed (a running game)
//   --hold FILE MS EVENT [--share-all]  open FILE with no sharing (or sharing
//                                       reading, writing and deletion), signal
//                                       EVENT, keep it MS milliseconds, let it go
//   --extract-and-wait TARGET EVENT     extract LARGE into TARGET, signal EVENT
//                                       after the first block, then wait to be killed
int wmain(int argc, wchar_t** argv) {
    if (argc == 2 && std::wstring(argv[1]) == L"--wait") {
        Sleep(INFINITE);
        return 0;
    }
    if ((argc == 5 || argc == 6) && std::wstring(argv[1]) == L"--hold") {
        const DWORD sharing = argc == 6 && std::wstring(argv[5]) == L"--share-all"
                                  ? FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE
                                  : 0;
        os::UniqueFile held(
            CreateFileW(argv[2], GENERIC_READ, sharing, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
        os::UniqueKernelHandle holding(OpenEventW(EVENT_MODIFY_STATE, FALSE, argv[4]));
        if (!held || !holding) return 3;
        SetEvent(holding.get());
        Sleep(DWORD(std::wcstoul(argv[3], nullptr, 10)));
        return 0;
    }
    if (argc == 4 && std::wstring(argv[1]) == L"--extract-and-wait") {
        const HANDLE reached = OpenEventW(EVENT_MODIFY_STATE, FALSE, argv[3]);
        if (!reached) return 3;
        try {
            payload::ExtractObserver observer;
            observer.blockWritten = [reached](std::uint64_t) {
                SetEvent(reached);
                Sleep(INFINITE);
            };
            ExtractTestContainer(L"LARGE", argv[2], observer);
        } catch (...) {
            return 4;
        }
        return 5;  // the observer never returns: cannot get here
    }
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

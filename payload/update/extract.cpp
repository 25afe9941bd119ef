#include "payload/update/extract.h"

#include <windows.h>

#include <optional>

#include "os/handle.h"
#include "payload/checksum.h"
#include "payload/decoder.h"
#include "payload/originals.h"
#include "payload/payload_info.h"
#include "payload/update/errors.h"
#include "payload/update/file_sink.h"
#include "payload/update/resource_source.h"

namespace payload {
namespace {

// Virus scanners, indexers and Explorer reading an icon open a freshly written
// file for a moment; the steps that meet such a program wait it out, for a
// bounded time, and then fail as they would at once.
struct Wait {
    bool (*held)(DWORD error);  // the errors that mean another program has the file
    ULONGLONG boundMs;
};
constexpr DWORD kWaitStepMs = 50;

bool SharingOrLock(DWORD error) { return error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION; }

// A file being deleted while another program has it open is refused to others
// until it is closed.
bool SharingLockOrDeletePending(DWORD error) { return SharingOrLock(error) || error == ERROR_ACCESS_DENIED; }

// Opening the game executable and creating the new file. Only sharing
// refusals are waited out: a refused access is the folder's rights, which
// waiting does not change.
constexpr Wait kWaitForOpen{SharingOrLock, 3000};
// Removing a file and the final move.
constexpr Wait kWaitForRemoval{SharingLockOrDeletePending, 2000};

// Runs `step` until it succeeds, fails with an error the wait does not cover,
// or the deadline passes; 0 on success, else the last error.
template <class Step>
DWORD RetryWhileHeld(const Wait& wait, Step step) {
    const ULONGLONG deadline = GetTickCount64() + wait.boundMs;
    for (;;) {
        if (step()) return 0;
        const DWORD error = GetLastError();
        if (!wait.held(error) || GetTickCount64() >= deadline) return error;
        Sleep(kWaitStepMs);
    }
}

// The line of advice for a file in the game folder that is refused: where
// access is denied, an administrator's rights may get past it.
const char* AccessAdvice(DWORD error, ElevationCheck elevated) {
    return error == ERROR_ACCESS_DENIED && !elevated() ? kRunAsAdministratorAdvice : nullptr;
}

// Removes a file, waiting out a program that holds it for a moment; 0 when
// the name is free (the file gone, or never there), else the last error. A
// program that has the file open sharing its deletion (a virus scanner) lets
// the removal succeed but keeps the name taken until it lets go: that is
// waited out too, and past the bound it is that program's sharing violation.
DWORD RemoveFile(const std::wstring& path) {
    return RetryWhileHeld(kWaitForRemoval, [&] {
        if (!DeleteFileW(path.c_str()) && GetLastError() != ERROR_FILE_NOT_FOUND) return false;
        if (GetFileAttributesW(path.c_str()) == INVALID_FILE_ATTRIBUTES) {
            const DWORD error = GetLastError();
            return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;  // else ACCESS_DENIED: pending
        }
        SetLastError(ERROR_SHARING_VIOLATION);
        return false;
    });
}

// The temporary file a killed run left behind. One that stays (held open by
// another program, a folder of that name) is named in the error with the
// system's code: the creation of the new one would fail on it. Where nothing
// is there to remove (a missing folder, a path the system refuses), the checks
// of the target say what is wrong.
void RemoveLeftover(const std::wstring& temporary) {
    const DWORD error = RemoveFile(temporary);
    if (error != 0 && GetFileAttributesW(temporary.c_str()) != INVALID_FILE_ATTRIBUTES)
        throw EFCreateError(temporary, error);
}

PayloadInfo LoadInfo(HMODULE module, const PayloadResources& resources) {
    const ResourceSource record(module, resources.type, resources.info);
    const auto info = ParsePayloadInfo(record.Data(), record.Size());
    if (!info) throw ECorruptData();
    return *info;
}

// The record of the accepted originals, when the module holds one; read in
// place from the module's image.
std::optional<AcceptedOriginals> LoadOriginals(HMODULE module, const PayloadResources& resources) {
    const auto record = FindResourceBytes(module, resources.type, resources.originals);
    if (!record) return std::nullopt;
    const auto originals = AcceptedOriginals::Parse(record->Data(), record->Size());
    if (!originals) throw ECorruptData();
    return originals;
}

// Hidden and system files are refused before anything is written: no game
// ships so, Windows refuses to create a file over them, and the move would
// drop the attribute. The advice names the attribute.
void RefuseHiddenOrSystem(const std::wstring& target, DWORD attributes) {
    const bool hidden = attributes & FILE_ATTRIBUTE_HIDDEN, system = attributes & FILE_ATTRIBUTE_SYSTEM;
    if (!hidden && !system) return;
    throw EFCreateError(target, ERROR_ACCESS_DENIED,
                        hidden && system ? kHiddenSystemTargetAdvice
                        : hidden         ? kHiddenTargetAdvice
                                         : kSystemTargetAdvice);
}

// The game executable as found, held open with no sharing until the move, so
// that the game cannot start while the new file is written; no file when
// there is none (the move creates it).
struct HeldTarget {
    os::UniqueFile file;
    bool readOnly = false;  // the move lifts the attribute and puts it back
};

// The same test that creating or truncating the old file would face: can it
// be opened with no one else sharing it, for writing unless it is read-only
// (a game copied from its CD)? A running game, a folder of that name or a
// missing folder all fail here.
HeldTarget LockTarget(const std::wstring& target, ElevationCheck elevated) {
    const DWORD attributes = GetFileAttributesW(target.c_str());
    const bool found = attributes != INVALID_FILE_ATTRIBUTES;
    const bool folder = found && (attributes & FILE_ATTRIBUTE_DIRECTORY);
    if (found) RefuseHiddenOrSystem(target, attributes);
    const bool readOnly = found && !folder && (attributes & FILE_ATTRIBUTE_READONLY);
    const DWORD access = readOnly ? GENERIC_READ : GENERIC_READ | GENERIC_WRITE;
    os::UniqueFile file;
    const DWORD error = RetryWhileHeld(kWaitForOpen, [&] {
        file.reset(CreateFileW(target.c_str(), access, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
        return bool(file) || GetLastError() == ERROR_FILE_NOT_FOUND;
    });
    if (error != 0) {
        // A folder of that name is refused to administrators as well.
        throw EFCreateError(target, error,
                            SharingOrLock(error) ? kTargetInUseAdvice
                            : folder             ? nullptr
                                                 : AccessAdvice(error, elevated));
    }
    return {std::move(file), readOnly};
}

// Windows refuses to replace a read-only file. Its attribute is lifted just
// before the move and put back just after it on whatever the name then holds:
// the new file when the move succeeded, the old one as it was when it failed.
class ReadOnlyLifted {
public:
    explicit ReadOnlyLifted(std::wstring target) : target_(std::move(target)) {
        const DWORD attributes = GetFileAttributesW(target_.c_str());
        const DWORD lifted = attributes & ~DWORD(FILE_ATTRIBUTE_READONLY);
        if (attributes == INVALID_FILE_ATTRIBUTES ||
            !SetFileAttributesW(target_.c_str(), lifted ? lifted : FILE_ATTRIBUTE_NORMAL))
            throw EFCreateError(target_, GetLastError());
    }
    ReadOnlyLifted(const ReadOnlyLifted&) = delete;
    ReadOnlyLifted& operator=(const ReadOnlyLifted&) = delete;
    ~ReadOnlyLifted() {
        // Only a file that vanished in between can fail here; nothing is lost
        // then that a throw could save.
        const DWORD attributes = GetFileAttributesW(target_.c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES)
            SetFileAttributesW(target_.c_str(), attributes | FILE_ATTRIBUTE_READONLY);
    }

private:
    std::wstring target_;
};

// The size and SHA-256 of the file behind a handle just opened, read to its
// end; EReadError with the system's error code when a read fails.
FileIdentity IdentifyOpenFile(HANDLE file) {
    std::uint8_t block[16 * 1024];
    Sha256 hash;
    std::uint64_t size = 0;
    for (;;) {
        DWORD got = 0;
        if (!ReadFile(file, block, sizeof block, &got, nullptr)) throw EReadError(GetLastError());
        if (got == 0) break;
        hash.Update(block, got);
        size += got;
    }
    return {size, hash.Final()};
}

// The file being written; removed again unless it was moved over the target.
// Created as a new file: whatever appeared under its name since the leftover
// was removed (a link that another program planted in a folder it may write
// to) makes the creation fail, and stays as it is.
class TemporaryFile {
public:
    TemporaryFile(std::wstring path, const std::wstring& target, ElevationCheck elevated) : path_(std::move(path)) {
        const DWORD error = RetryWhileHeld(kWaitForOpen, [&] {
            file_.reset(
                CreateFileW(path_.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
            return bool(file_);
        });
        if (error != 0) throw EFCreateError(target, error, AccessAdvice(error, elevated));
    }
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;
    ~TemporaryFile() {
        file_.reset();
        if (!moved_) RemoveFile(path_);  // what stays is the next run's leftover
    }

    HANDLE Handle() const { return file_.get(); }
    void Flush() {
        if (!FlushFileBuffers(file_.get())) throw EWriteError(GetLastError());
    }
    void MoveOver(const std::wstring& target, const base::Callback<>& beforeMove) {
        file_.reset();
        if (beforeMove) beforeMove();
        const DWORD error = RetryWhileHeld(kWaitForRemoval, [&] {
            return MoveFileExW(path_.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
        });
        if (error != 0) throw EFCreateError(target, error);
        moved_ = true;
    }

private:
    std::wstring path_;
    os::UniqueFile file_;
    bool moved_ = false;
};

}  // namespace

std::wstring TemporaryPathFor(std::wstring_view targetPath, std::wstring_view temporaryName) {
    const auto end = targetPath.find_last_of(L"\\/:");
    std::wstring path(end == std::wstring_view::npos ? std::wstring_view() : targetPath.substr(0, end + 1));
    return path.append(temporaryName);
}

Extracted ExtractResource(const PayloadResources& resources, std::wstring_view targetPath,
                          std::wstring_view temporaryName, const ExtractObserver& observer, ElevationCheck elevated) {
    const HMODULE self = GetModuleHandleW(nullptr);
    ResourceSource source(self, resources.type, resources.container);
    const PayloadInfo expected = LoadInfo(self, resources);
    const std::optional<AcceptedOriginals> originals = LoadOriginals(self, resources);

    const std::wstring target(targetPath);
    const std::wstring temporary = TemporaryPathFor(target, temporaryName);
    RemoveLeftover(temporary);

    HeldTarget held = LockTarget(target, elevated);
    if (originals) {
        // Read through the handle that is kept until the move: what is checked
        // is what gets replaced.
        if (!held.file) return Extracted::NotAnOriginal;
        switch (Classify(*originals, IdentifyOpenFile(held.file.get()))) {
            case Edition::Original: break;
            case Edition::Carried: return Extracted::AlreadyThere;
            case Edition::Other: return Extracted::NotAnOriginal;
        }
    }
    observer.beforeCreate();
    TemporaryFile temp(temporary, target, elevated);
    FileSink file(temp.Handle());
    CountingSink counted(file, observer.blockWritten);
    ChecksumSink checked(counted);
    DecodePayload(source, checked);
    if (counted.written() != expected.size || checked.Crc() != expected.crc) throw ECorruptData();
    temp.Flush();

    held.file.reset();
    std::optional<ReadOnlyLifted> lifted;
    if (held.readOnly) lifted.emplace(target);
    temp.MoveOver(target, observer.beforeMove);
    return Extracted::Written;
}

}  // namespace payload

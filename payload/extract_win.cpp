#include "payload/extract_win.h"

#include <windows.h>

#include "os/handle.h"
#include "os/unicode.h"
#include "payload/checksum.h"
#include "payload/decoder.h"
#include "payload/extract.h"
#include "payload/file_stream_win.h"
#include "payload/payload_info.h"
#include "payload/resource_stream_win.h"

namespace payload {
namespace {

PayloadInfo LoadInfo(HMODULE module, std::wstring_view resourceName) {
    const std::wstring infoName = std::wstring(resourceName) + os::Widen(kPayloadInfoSuffix);
    const ResourceSource record(module, infoName);
    const auto info = ParsePayloadInfo(record.Data(), record.Size());
    if (!info) throw ECorruptData();
    return *info;
}

// The same test the old file's replacement would face: can it be opened for
// writing with no one else sharing it? A running game, a read-only file, a
// folder of that name or a missing folder all fail here. The handle is kept,
// so the game cannot start while the new file is being written.
os::UniqueFile LockTarget(const std::wstring& target) {
    // Windows refuses to open a read-only file for writing; Wine does not when
    // it runs as root, so ask first.
    const DWORD attributes = GetFileAttributesW(target.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY))
        throw EFCreateError(os::Narrow(target));
    os::UniqueFile file(CreateFileW(target.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file && GetLastError() != ERROR_FILE_NOT_FOUND) throw EFCreateError(os::Narrow(target));
    return file;  // empty when there is no old file: the move creates it
}

// The file being written; removed again unless it was moved over the target.
class TemporaryFile {
public:
    TemporaryFile(std::wstring path, const std::wstring& target) : path_(std::move(path)) {
        file_.reset(
            CreateFileW(path_.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!file_) throw EFCreateError(os::Narrow(target));
    }
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;
    ~TemporaryFile() {
        file_.reset();
        if (!moved_) DeleteFileW(path_.c_str());
    }

    HANDLE Handle() const { return file_.get(); }
    void Flush() {
        if (!FlushFileBuffers(file_.get())) throw EWriteError();
    }
    void MoveOver(const std::wstring& target) {
        file_.reset();
        if (!MoveFileExW(path_.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
            throw EFCreateError(os::Narrow(target));
        moved_ = true;
    }

private:
    std::wstring path_;
    os::UniqueFile file_;
    bool moved_ = false;
};

class ObservedSink final : public ByteSink {
public:
    ObservedSink(ByteSink& inner, const BlockWritten& observer) : inner_(inner), observer_(observer) {}
    void WriteBuffer(const void* buffer, std::size_t count) override {
        inner_.WriteBuffer(buffer, count);
        written_ += count;
        if (observer_) observer_(written_);
    }

private:
    ByteSink& inner_;
    const BlockWritten& observer_;
    std::uint64_t written_ = 0;
};

}  // namespace

std::wstring TemporaryPathFor(std::wstring_view targetPath) { return std::wstring(targetPath) + L".setup-tmp"; }

void ExtractResource(std::wstring_view resourceName, std::wstring_view targetPath, const BlockWritten& onBlockWritten) {
    const HMODULE self = GetModuleHandleW(nullptr);
    ResourceSource source(self, resourceName);
    const PayloadInfo expected = LoadInfo(self, resourceName);

    const std::wstring target(targetPath);
    const std::wstring temporary = TemporaryPathFor(target);
    DeleteFileW(temporary.c_str());  // left by a killed run, if any

    os::UniqueFile lock = LockTarget(target);
    TemporaryFile temp(temporary, target);
    FileSink file(temp.Handle());
    ObservedSink observed(file, onBlockWritten);
    ChecksumSink checked(observed);
    DecodePayload(source, checked);
    if (checked.Size() != expected.size || checked.Crc() != expected.crc) throw ECorruptData();
    temp.Flush();

    lock.reset();
    temp.MoveOver(target);
}

}  // namespace payload

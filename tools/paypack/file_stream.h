// Byte streams over POSIX file descriptors, for paypack: the decoder reads a
// container through FileSource and writes through FileSink, exactly as it
// does over the resource and the target file in SETUP.EXE.
// The descriptors belong to the caller.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "payload/stream.h"

namespace paypack {

class FileSource final : public payload::ByteSource {
public:
    explicit FileSource(int fd) : fd_(fd) {}
    void ReadBuffer(void* buffer, std::size_t count) override;
    // Known for regular files; nullopt for pipes and terminals.
    std::optional<std::uint64_t> Remaining() const override;
    // The bytes left: Remaining() for a regular file, otherwise read to the
    // end and counted. Throws payload::EReadError as ReadBuffer does.
    std::uint64_t CountRest();
    // Why the last read failed: an OS error text, or "" for an early end.
    const std::string& failure() const { return failure_; }

private:
    int fd_;
    std::string failure_;
};

class FileSink final : public payload::ByteSink {
public:
    explicit FileSink(int fd) : fd_(fd) {}
    void WriteBuffer(const void* buffer, std::size_t count) override;
    const std::string& failure() const { return failure_; }  // OS error text of the failed write

private:
    int fd_;
    std::string failure_;
};

// Reads a whole input. Throws base::Exception naming `name` when it fails or
// holds more than `limit` bytes (a regular file is refused before reading).
std::vector<std::uint8_t> ReadAll(int fd, const std::string& name, std::uint64_t limit);

}  // namespace paypack

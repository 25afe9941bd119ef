/*
 * Reads and writes POSIX descriptors through the platform layer, retrying calls interrupted by a
 * signal and looping until each whole count is moved. A failure keeps its OS error text in
 * failure_ and throws the payload stream exception, so the caller can report both. ReadAll instead
 * reads a whole input into memory and refuses anything over the caller's limit.
 */
#include "tools/paypack/file_stream.h"

#include "tools/paypack/platform.h"

#include <cerrno>
#include <cstring>

namespace paypack {

void FileSource::ReadBuffer(void* buffer, std::size_t count) {
    auto* p = static_cast<std::uint8_t*>(buffer);
    while (count > 0) {
        const long n = platform::Read(fd_, p, count);
        if (n < 0 && errno == EINTR) continue;
        // Zero bytes is an early end of input: failure_ is left empty so the caller can tell it
        // from an OS error.
        if (n <= 0) {
            failure_ = n < 0 ? platform::ErrorText(errno) : "";
            throw payload::EReadError();
        }
        p += n;
        count -= std::size_t(n);
    }
}

std::optional<std::uint64_t> FileSource::Remaining() const { return platform::RemainingInFile(fd_); }

std::uint64_t FileSource::CountRest() {
    // A regular file answers from its size; only a pipe or terminal is read through to its end.
    if (const auto left = Remaining()) return *left;
    std::uint64_t count = 0;
    std::uint8_t chunk[1 << 16];
    for (;;) {
        const long n = platform::Read(fd_, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            failure_ = platform::ErrorText(errno);
            throw payload::EReadError();
        }
        if (n == 0) return count;
        count += std::uint64_t(n);
    }
}

void FileSink::WriteBuffer(const void* buffer, std::size_t count) {
    const auto* p = static_cast<const std::uint8_t*>(buffer);
    while (count > 0) {
        const long n = platform::Write(fd_, p, count);
        if (n < 0 && errno == EINTR) continue;
        // A write that moves nothing without an error is reported as a full disk (ENOSPC), so the
        // loop cannot spin forever.
        if (n <= 0) {
            failure_ = platform::ErrorText(n < 0 ? errno : ENOSPC);
            throw payload::EWriteError();
        }
        p += n;
        count -= std::size_t(n);
    }
}

std::vector<std::uint8_t> ReadAll(int fd, const std::string& name, std::uint64_t limit) {
    const auto tooLarge = [&](const std::string& size) {
        return base::Exception(name + ": " + size + " is too large to pack: a container holds at most " +
                               std::to_string(limit) + " bytes");
    };
    std::vector<std::uint8_t> data;
    // A temporary FileSource only asks for the remaining size, so a regular file over the limit is
    // refused before any read, and the reserve avoids regrowing the vector.
    if (const auto size = FileSource(fd).Remaining()) {
        if (*size > limit) throw tooLarge(std::to_string(*size) + " bytes");
        data.reserve(std::size_t(*size));
    }
    std::uint8_t chunk[1 << 16];
    for (;;) {
        const long n = platform::Read(fd, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) throw base::Exception(name + ": " + platform::ErrorText(errno));
        if (n == 0) return data;
        // A pipe gives no size up front: stop as soon as it passes the limit.
        if (data.size() + std::size_t(n) > limit) throw tooLarge("more than " + std::to_string(limit) + " bytes");
        data.insert(data.end(), chunk, chunk + n);
    }
}

}  // namespace paypack

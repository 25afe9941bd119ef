#include "tools/paypack/file_stream.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace paypack {

void FileSource::ReadBuffer(void* buffer, std::size_t count) {
    auto* p = static_cast<std::uint8_t*>(buffer);
    while (count > 0) {
        const ssize_t n = ::read(fd_, p, count);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            failure_ = n < 0 ? std::strerror(errno) : "";
            throw payload::EReadError();
        }
        p += n;
        count -= std::size_t(n);
    }
}

std::optional<std::uint64_t> FileSource::Remaining() const {
    struct stat st {};
    if (::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
    const off_t at = ::lseek(fd_, 0, SEEK_CUR);
    if (at < 0 || at > st.st_size) return std::nullopt;
    return std::uint64_t(st.st_size - at);
}

void FileSink::WriteBuffer(const void* buffer, std::size_t count) {
    const auto* p = static_cast<const std::uint8_t*>(buffer);
    while (count > 0) {
        const ssize_t n = ::write(fd_, p, count);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            failure_ = std::strerror(n < 0 ? errno : ENOSPC);
            throw payload::EWriteError();
        }
        p += n;
        count -= std::size_t(n);
        written_ += std::uint64_t(n);
    }
}

std::vector<std::uint8_t> ReadAll(int fd, const std::string& name, std::uint64_t limit) {
    const auto tooLarge = [&](const std::string& size) {
        return base::Exception(name + ": " + size + " is too large to pack: a container holds at most " +
                               std::to_string(limit) + " bytes");
    };
    std::vector<std::uint8_t> data;
    if (const auto size = FileSource(fd).Remaining()) {
        if (*size > limit) throw tooLarge(std::to_string(*size) + " bytes");
        data.reserve(std::size_t(*size));
    }
    std::uint8_t chunk[1 << 16];
    for (;;) {
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) throw base::Exception(name + ": " + std::strerror(errno));
        if (n == 0) return data;
        // A pipe gives no size up front: stop as soon as it passes the limit.
        if (data.size() + std::size_t(n) > limit) throw tooLarge("more than " + std::to_string(limit) + " bytes");
        data.insert(data.end(), chunk, chunk + n);
    }
}

}  // namespace paypack

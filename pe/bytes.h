// Little-endian fields of a file held in memory, every access bounds-checked:
// the PE code reads files that publishers hand it, so a field that points
// outside the file is a clear error, never a read out of bounds.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "base/exception.h"

namespace pe {

using Bytes = std::vector<std::uint8_t>;

// Thrown for a file that is not a PE image we can work on; the message says why.
class EBadImage : public base::Exception {
public:
    explicit EBadImage(const std::string& why) : base::Exception(why) {}
};

// True when [offset, offset + size) lies within a block of `total` bytes.
inline bool InBounds(std::uint64_t offset, std::uint64_t size, std::uint64_t total) {
    return offset <= total && size <= total - offset;
}

class Reader {
public:
    Reader(const std::uint8_t* data, std::size_t size, const char* what) : data_(data), size_(size), what_(what) {}
    explicit Reader(const Bytes& b, const char* what) : Reader(b.data(), b.size(), what) {}

    std::size_t size() const { return size_; }
    const std::uint8_t* data() const { return data_; }
    void Need(std::uint64_t offset, std::uint64_t count) const {
        if (!InBounds(offset, count, size_)) throw EBadImage(std::string(what_) + " is truncated or malformed");
    }
    std::uint8_t U8(std::uint64_t at) const {
        Need(at, 1);
        return data_[at];
    }
    std::uint16_t U16(std::uint64_t at) const {
        Need(at, 2);
        return std::uint16_t(data_[at] | data_[at + 1] << 8);
    }
    std::uint32_t U32(std::uint64_t at) const {
        Need(at, 4);
        return std::uint32_t(data_[at]) | std::uint32_t(data_[at + 1]) << 8 | std::uint32_t(data_[at + 2]) << 16 |
               std::uint32_t(data_[at + 3]) << 24;
    }
    Bytes Slice(std::uint64_t at, std::uint64_t count) const {
        Need(at, count);
        return Bytes(data_ + at, data_ + at + count);
    }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    const char* what_;
};

inline void Put16(Bytes& b, std::size_t at, std::uint16_t v) {
    b.at(at + 1);
    b[at] = std::uint8_t(v);
    b[at + 1] = std::uint8_t(v >> 8);
}
inline void Put32(Bytes& b, std::size_t at, std::uint32_t v) {
    b.at(at + 3);
    for (int i = 0; i < 4; ++i) b[at + i] = std::uint8_t(v >> (8 * i));
}
inline void Append16(Bytes& b, std::uint16_t v) {
    b.push_back(std::uint8_t(v));
    b.push_back(std::uint8_t(v >> 8));
}
inline void Append32(Bytes& b, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(std::uint8_t(v >> (8 * i)));
}
inline void PadTo(Bytes& b, std::size_t alignment) {
    while (b.size() % alignment) b.push_back(0);
}
inline std::uint64_t AlignUp(std::uint64_t v, std::uint64_t alignment) {
    return (v + alignment - 1) / alignment * alignment;
}

}  // namespace pe

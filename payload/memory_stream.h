// Streams over memory: a source over a byte block that the caller keeps alive
// (a loaded resource, a test vector), and a sink that appends to a vector.
#pragma once

#include <cstring>
#include <vector>

#include "payload/stream.h"

namespace payload {

class MemorySource final : public ByteSource {
public:
    MemorySource(const void* data, std::size_t size) : data_(static_cast<const std::uint8_t*>(data)), size_(size) {}
    explicit MemorySource(const std::vector<std::uint8_t>& bytes) : MemorySource(bytes.data(), bytes.size()) {}

    void ReadBuffer(void* buffer, std::size_t count) override {
        if (count == 0) return;
        if (count > size_ - pos_) throw EReadError();
        std::memcpy(buffer, data_ + pos_, count);
        pos_ += count;
    }
    std::optional<std::uint64_t> Remaining() const override { return size_ - pos_; }

    // The whole block, whatever has been read.
    const std::uint8_t* Data() const { return data_; }
    std::size_t Size() const { return size_; }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t pos_ = 0;
};

class VectorSink final : public ByteSink {
public:
    void WriteBuffer(const void* buffer, std::size_t count) override {
        if (count == 0) return;
        const auto* p = static_cast<const std::uint8_t*>(buffer);
        bytes.insert(bytes.end(), p, p + count);
    }
    std::vector<std::uint8_t> bytes;
};

}  // namespace payload

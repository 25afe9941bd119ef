// Streams that record how the decoder calls them, and fail on request.
#pragma once

#include <cstring>
#include <vector>

#include "payload/memory_stream.h"

namespace testsupport {

class RecordingSource final : public payload::ByteSource {
public:
    explicit RecordingSource(std::vector<std::uint8_t> bytes, bool sizeable = true)
        : bytes_(std::move(bytes)), sizeable_(sizeable) {}
    void ReadBuffer(void* buffer, std::size_t count) override {
        reads.push_back(count);
        if (count == 0) return;
        if (count > bytes_.size() - pos_) throw payload::EReadError();
        std::memcpy(buffer, bytes_.data() + pos_, count);
        pos_ += count;
    }
    std::optional<std::uint64_t> Remaining() const override {
        if (!sizeable_) return std::nullopt;
        return bytes_.size() - pos_;
    }
    std::vector<std::size_t> reads;

private:
    std::vector<std::uint8_t> bytes_;
    std::size_t pos_ = 0;
    bool sizeable_;
};

// Keeps every write; throws EWriteError on write number `failOnWrite` (1-based)
// without taking any of its bytes.
class RecordingSink final : public payload::ByteSink {
public:
    explicit RecordingSink(std::size_t failOnWrite = 0) : failOnWrite_(failOnWrite) {}
    void WriteBuffer(const void* buffer, std::size_t count) override {
        writes.push_back(count);
        if (failOnWrite_ != 0 && writes.size() == failOnWrite_) throw payload::EWriteError();
        const auto* p = static_cast<const std::uint8_t*>(buffer);
        bytes.insert(bytes.end(), p, p + count);
    }
    // Forgets the writes and keeps the storage, for a sink used again and again.
    void Reset() {
        writes.clear();
        bytes.clear();
    }
    std::vector<std::size_t> writes;
    std::vector<std::uint8_t> bytes;

private:
    std::size_t failOnWrite_;
};

}  // namespace testsupport

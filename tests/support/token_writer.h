// Hand-assembles token streams for tests: one call per token, flag bytes
// placed and filled in as the format wants. Lets a test say "literal, short
// match 1/4" instead of spelling hex.
#pragma once

#include <algorithm>
#include <cassert>
#include <cstdint>
#include <string_view>
#include <vector>

#include "payload/format.h"

namespace testsupport {

class TokenWriter {
public:
    TokenWriter& Literal(std::uint8_t b) {
        Flag(false);
        stream_.push_back(b);
        produced_ += 1;
        return *this;
    }
    TokenWriter& Literals(std::string_view bytes) {  // one literal token per byte
        for (char c : bytes) Literal(static_cast<std::uint8_t>(c));
        return *this;
    }
    TokenWriter& Run(const std::vector<std::uint8_t>& bytes) {
        assert(bytes.size() >= 9 && bytes.size() <= 40);
        Flag(true);
        stream_.push_back(std::uint8_t(((bytes.size() - 9) << 2) | 3));
        stream_.insert(stream_.end(), bytes.begin(), bytes.end());
        produced_ += bytes.size();
        return *this;
    }
    TokenWriter& Short(unsigned distance, unsigned length) {
        assert(distance >= 1 && distance <= 32 && length >= 2 && length <= 4);
        Flag(true);
        stream_.push_back(std::uint8_t(((distance - 1) << 2) | (length - 2)));
        produced_ += length;
        return *this;
    }
    TokenWriter& Middle(unsigned distance, unsigned length) {
        assert(distance >= 1 && distance <= 1024 && length >= 3 && length <= 18);
        Flag(true);
        const unsigned d = distance - 1;
        stream_.push_back(std::uint8_t(0x80 | (d >> 4)));
        stream_.push_back(std::uint8_t(((d & 15) << 4) | (length - 3)));
        produced_ += length;
        return *this;
    }
    // Lengths 3..255, or 256/1024/4096 through the escapes.
    TokenWriter& Long(unsigned distance, unsigned length) {
        assert(distance >= 1 && distance <= 16384);
        unsigned g;
        switch (length) {
            case 256: g = 0xFD; break;
            case 1024: g = 0xFE; break;
            case 4096: g = 0xFF; break;
            default: assert(length >= 3 && length <= 255); g = length - 3;
        }
        Flag(true);
        const unsigned d = distance - 1;
        stream_.push_back(std::uint8_t(0xC0 | (d >> 8)));
        stream_.push_back(std::uint8_t(d & 0xFF));
        stream_.push_back(std::uint8_t(g));
        produced_ += length;
        return *this;
    }
    // Raw bytes appended to the token stream (trailing garbage and the like).
    TokenWriter& Raw(const std::vector<std::uint8_t>& bytes) {
        stream_.insert(stream_.end(), bytes.begin(), bytes.end());
        return *this;
    }

    const std::vector<std::uint8_t>& Stream() const { return stream_; }
    // Bytes the tokens so far produce: the unpackedSize of a well-formed container.
    std::size_t Produced() const { return produced_; }
    std::vector<std::uint8_t> Container() const { return Container(std::int32_t(produced_)); }

    // Header + stream. packedSize defaults to the stream's length.
    std::vector<std::uint8_t> Container(std::int32_t unpackedSize) const {
        return Container(unpackedSize, static_cast<std::int32_t>(stream_.size()));
    }
    std::vector<std::uint8_t> Container(std::int32_t unpackedSize, std::int32_t packedSize) const {
        std::uint8_t header[payload::kHeaderSize];
        payload::WriteHeader(header, {packedSize, unpackedSize});
        std::vector<std::uint8_t> out(sizeof header + stream_.size());
        std::copy(header, header + sizeof header, out.begin());
        std::copy(stream_.begin(), stream_.end(), out.begin() + sizeof header);
        return out;
    }

private:
    void Flag(bool coded) {
        if (used_ == 8) {
            flagAt_ = stream_.size();
            stream_.push_back(0);
            used_ = 0;
        }
        if (coded) stream_[flagAt_] = std::uint8_t(stream_[flagAt_] | (0x80u >> used_));
        ++used_;
    }

    std::vector<std::uint8_t> stream_;
    std::size_t flagAt_ = 0;
    unsigned used_ = 8;
    std::size_t produced_ = 0;
};

}  // namespace testsupport

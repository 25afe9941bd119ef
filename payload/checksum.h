// CRC-32 (IEEE 802.3, the zlib polynomial) of the decoded payload. paypack -s
// stores it beside the container; the extraction checks the bytes it wrote.
#pragma once

#include <cstddef>
#include <cstdint>

#include "payload/stream.h"

namespace payload {

// Continues a CRC: Crc32(b, Crc32(a)) == Crc32(a followed by b). Start with 0.
std::uint32_t Crc32(const void* data, std::size_t size, std::uint32_t crc = 0);

// Passes writes through to another sink while checksumming them (a
// CountingSink counts them).
class ChecksumSink final : public ByteSink {
public:
    explicit ChecksumSink(ByteSink& inner) : inner_(inner) {}
    void WriteBuffer(const void* buffer, std::size_t count) override {
        inner_.WriteBuffer(buffer, count);
        crc_ = Crc32(buffer, count, crc_);
    }
    std::uint32_t Crc() const { return crc_; }

private:
    ByteSink& inner_;
    std::uint32_t crc_ = 0;
};

}  // namespace payload

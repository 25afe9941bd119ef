// What decoding a container must produce: its size and CRC-32. paypack -s
// computes it from the container it carries and stores it as a second resource
// beside the container; the extraction checks the decoded bytes against it
// before they replace the old file.
//
// Stored form, 12 bytes little-endian: size (64 bits), CRC-32 (32 bits).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "payload/stream.h"

namespace payload {

struct PayloadInfo {
    std::uint64_t size = 0;
    std::uint32_t crc = 0;
    bool operator==(const PayloadInfo&) const = default;
};

inline constexpr std::size_t kPayloadInfoSize = 12;

// nullopt unless `size` is exactly kPayloadInfoSize.
std::optional<PayloadInfo> ParsePayloadInfo(const void* data, std::size_t size);

// For paypack -s (payload/payload_info_write.cpp, which SETUP.EXE does not
// link): the stored form, and what a whole container decodes to (the
// decoder's exceptions pass through).
std::array<std::uint8_t, kPayloadInfoSize> SerializePayloadInfo(const PayloadInfo& info);
PayloadInfo DescribePayload(ByteSource& container);

}  // namespace payload

/*
 * Rebuilds the stored record into a PayloadInfo by OR-ing each byte into its zero-initialised
 * field.
 */
#include "payload/payload_info.h"

namespace payload {

std::optional<PayloadInfo> ParsePayloadInfo(const void* data, std::size_t size) {
    if (size != kPayloadInfoSize) return std::nullopt;
    const auto* p = static_cast<const std::uint8_t*>(data);
    PayloadInfo info;
    // Byte i fills bits 8i and up: bytes 01 02 followed by zeros give size 0x0201.
    for (std::size_t i = 0; i < 8; ++i) info.size |= std::uint64_t(p[i]) << (8 * i);
    for (std::size_t i = 0; i < 4; ++i) info.crc |= std::uint32_t(p[8 + i]) << (8 * i);
    return info;
}

}  // namespace payload

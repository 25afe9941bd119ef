#include "payload/payload_info.h"

#include "payload/checksum.h"
#include "payload/decoder.h"

namespace payload {

std::array<std::uint8_t, kPayloadInfoSize> SerializePayloadInfo(const PayloadInfo& info) {
    std::array<std::uint8_t, kPayloadInfoSize> out{};
    for (std::size_t i = 0; i < 8; ++i) out[i] = std::uint8_t(info.size >> (8 * i));
    for (std::size_t i = 0; i < 4; ++i) out[8 + i] = std::uint8_t(info.crc >> (8 * i));
    return out;
}

std::optional<PayloadInfo> ParsePayloadInfo(const void* data, std::size_t size) {
    if (size != kPayloadInfoSize) return std::nullopt;
    const auto* p = static_cast<const std::uint8_t*>(data);
    PayloadInfo info;
    for (std::size_t i = 0; i < 8; ++i) info.size |= std::uint64_t(p[i]) << (8 * i);
    for (std::size_t i = 0; i < 4; ++i) info.crc |= std::uint32_t(p[8 + i]) << (8 * i);
    return info;
}

PayloadInfo DescribePayload(ByteSource& container) {
    NullSink discard;
    CountingSink counted(discard);
    ChecksumSink checked(counted);
    DecodePayload(container, checked);
    return {counted.written(), checked.Crc()};
}

}  // namespace payload

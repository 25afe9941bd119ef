// The making side of payload/payload_info.h, for paypack -s: apart so that
// SETUP.EXE, which only reads the record, links none of it.
#include "payload/checksum.h"
#include "payload/decoder.h"
#include "payload/payload_info.h"

namespace payload {

std::array<std::uint8_t, kPayloadInfoSize> SerializePayloadInfo(const PayloadInfo& info) {
    std::array<std::uint8_t, kPayloadInfoSize> out{};
    for (std::size_t i = 0; i < 8; ++i) out[i] = std::uint8_t(info.size >> (8 * i));
    for (std::size_t i = 0; i < 4; ++i) out[8 + i] = std::uint8_t(info.crc >> (8 * i));
    return out;
}

PayloadInfo DescribePayload(ByteSource& container) {
    NullSink discard;
    CountingSink counted(discard);
    ChecksumSink checked(counted);
    DecodePayload(container, checked);
    return {counted.written(), checked.Crc()};
}

}  // namespace payload

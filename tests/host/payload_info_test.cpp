/*
 * Checks PayloadInfo, a size and a CRC-32 stored in 12 bytes: a 64-bit size and then a 32-bit CRC,
 * both little-endian. ParsePayloadInfo must accept that exact length and no other. DescribePayload
 * is compared with a full decode of the same container: it must report the decoded size and the
 * Crc32 of the decoded bytes. On damaged input it must throw the same errors the decoder throws.
 */
#include "payload/payload_info.h"

#include <gtest/gtest.h>

#include "payload/checksum.h"
#include "payload/decoder.h"
#include "payload/memory_stream.h"
#include "tests/support/token_writer.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

TEST(PayloadInfo, StoredFormIsTwelveLittleEndianBytes) {
    const payload::PayloadInfo info{0x0102030405060708ull, 0xA1B2C3D4u};
    const auto raw = payload::SerializePayloadInfo(info);
    EXPECT_EQ(Bytes(raw.begin(), raw.end()),
              (Bytes{0x08, 0x07, 0x06, 0x05, 0x04, 0x03, 0x02, 0x01, 0xD4, 0xC3, 0xB2, 0xA1}));
    const auto back = payload::ParsePayloadInfo(raw.data(), raw.size());
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, info);
}

TEST(PayloadInfo, ParseRefusesAnyOtherSize) {
    // A 13-byte buffer allows sizes 11 and 13 to be tried on either side of the one accepted
    // length, with 0 added as the empty case.
    const Bytes raw(13, 0);
    for (std::size_t size : {std::size_t(0), std::size_t(11), std::size_t(13)})
        EXPECT_FALSE(payload::ParsePayloadInfo(raw.data(), size)) << size;
}

TEST(PayloadInfo, DescribeGivesWhatTheDecoderProduces) {
    testsupport::TokenWriter w;
    // A hand-made token stream that mixes literals, a short match, a long match and a run, so the
    // described size must add up what every kind of token produces.
    w.Literals("ab").Short(2, 4).Long(6, 1024).Run(Bytes(20, 'z'));
    const Bytes container = w.Container();
    payload::MemorySource forDecode(container);
    payload::VectorSink decoded;
    payload::DecodePayload(forDecode, decoded);

    payload::MemorySource source(container);
    const payload::PayloadInfo info = payload::DescribePayload(source);
    EXPECT_EQ(info.size, decoded.bytes.size());
    EXPECT_EQ(info.crc, payload::Crc32(decoded.bytes.data(), decoded.bytes.size()));
}

TEST(PayloadInfo, DescribePassesTheDecodersErrorsOn) {
    testsupport::TokenWriter w;
    // After a single literal, the long match reaches back before the start of the output, so the
    // stream is corrupt, and DescribePayload must throw ECorruptData just as the decoder does.
    w.Literal('a').Long(100, 10);
    const Bytes corrupt = w.Container();
    payload::MemorySource bad(corrupt);
    EXPECT_THROW(payload::DescribePayload(bad), payload::ECorruptData);

    // With its last byte dropped, the same container throws EReadError instead: it is shorter than
    // its header says.
    const Bytes shortened(corrupt.begin(), corrupt.end() - 1);
    payload::MemorySource cut(shortened);
    EXPECT_THROW(payload::DescribePayload(cut), payload::EReadError);
}

}  // namespace

/*
 * Tests Crc32 against fixed check values and against itself when a buffer is checksummed in two
 * pieces, the first piece's result passed as the third argument. It also tests a chain of sinks:
 * ChecksumSink forwards each write to CountingSink, which forwards it to a VectorSink and reports
 * the running total to a callback after the write.
 */
#include "payload/checksum.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "payload/memory_stream.h"

namespace {

TEST(Crc32, KnownValues) {
    // Check values of the IEEE CRC-32 (as zlib's crc32() gives them).
    struct {
        std::string in;
        std::uint32_t crc;
    } cases[] = {
        {"", 0x00000000u},
        {"a", 0xE8B7BE43u},
        {"123456789", 0xCBF43926u},
        {"The quick brown fox jumps over the lazy dog", 0x414FA339u},
    };
    for (const auto& c : cases) EXPECT_EQ(payload::Crc32(c.in.data(), c.in.size()), c.crc) << c.in;
}

TEST(Crc32, ContinuesAcrossPiecesAndSinksCountAndChecksum) {
    const std::string text = "The quick brown fox jumps over the lazy dog";
    payload::VectorSink inner;
    std::vector<std::uint64_t> told;
    // The callback gets the running total, not each write's size, so two writes of 10 and 33 bytes
    // report {10, 43}.
    payload::CountingSink counted(inner, [&told](std::uint64_t written) { told.push_back(written); });
    payload::ChecksumSink sink(counted);
    for (std::size_t cut : {0, 1, 5, 17, 43}) {
        const std::uint32_t whole = payload::Crc32(text.data(), text.size());
        // With cut 43 the second call sees no bytes and must give back the seed it was passed, the
        // checksum of the whole prefix.
        EXPECT_EQ(payload::Crc32(text.data() + cut, text.size() - cut, payload::Crc32(text.data(), cut)), whole);
    }
    // The cut at 10 falls inside a word, so the checksum must carry across the two writes.
    sink.WriteBuffer(text.data(), 10);
    sink.WriteBuffer(text.data() + 10, text.size() - 10);
    EXPECT_EQ(sink.Crc(), 0x414FA339u);
    EXPECT_EQ(counted.written(), text.size());
    EXPECT_EQ(told, (std::vector<std::uint64_t>{10, text.size()}));
    EXPECT_EQ(std::string(inner.bytes.begin(), inner.bytes.end()), text);
}

}  // namespace

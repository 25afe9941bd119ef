/*
 * Checks the stored form of the accepted-originals record and how it is read back.
 * SerializeAcceptedOriginals writes a 32-bit little-endian count of originals, then the carried
 * executable's identity, then each original's identity. Each identity is an 8-byte little-endian
 * size followed by a 32-byte SHA-256. AcceptedOriginals::Parse must give the same identities back
 * and refuse any length that disagrees with the count, a count of zero, or an original equal to
 * the carried one. Classify and IdentityOf are checked against the same identities.
 */
#include "payload/originals.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using Bytes = std::vector<std::uint8_t>;

// Builds an identity from a size and a SHA-256 filled with one repeated byte, so that two
// identities can differ in size, in digest, or in both, as each case needs.
payload::FileIdentity Id(std::uint64_t size, std::uint8_t fill) {
    payload::FileIdentity id;
    id.size = size;
    id.sha256.fill(fill);
    return id;
}

// The carried size uses eight distinct byte values, so the layout test can see all eight in
// little-endian order. The three fill bytes differ, so each identity's digest can be told apart by
// one byte.
const payload::FileIdentity kCarried = Id(0x0102030405060708ull, 0xCC);
const payload::FileIdentity kOld = Id(1000, 0x11);
const payload::FileIdentity kOlder = Id(900, 0x22);

TEST(AcceptedOriginals, StoredFormIsTheCountThenFortyBytesEach) {
    const Bytes raw = payload::SerializeAcceptedOriginals(kCarried, {kOld, kOlder});
    ASSERT_EQ(raw.size(), 4 + 3 * payload::kIdentitySize);
    // Bytes 0-3 hold the count, 2, which leaves out the carried identity. Bytes 4-11 hold the
    // carried size, low byte first.
    EXPECT_EQ(Bytes(raw.begin(), raw.begin() + 12),
              (Bytes{2, 0, 0, 0, 0x08, 0x07, 0x06, 0x05, 0x04, 0x03, 0x02, 0x01}));
    // The carried digest fills bytes 12 to 43, so checking its first and last byte shows that it
    // is 32 bytes long and starts right after the size.
    EXPECT_EQ(raw[12], 0xCC);
    EXPECT_EQ(raw[43], 0xCC);
    // The first original starts at 44, which is 4 + 40. Its size, 1000, is 0x3E8, so it is stored
    // as E8 03 followed by six zeros, and its digest begins at 52.
    EXPECT_EQ(Bytes(raw.begin() + 44, raw.begin() + 52), (Bytes{0xE8, 0x03, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(raw[52], 0x11);
    // The second original starts at 84, which is 44 + 40. The record then ends at byte 123, the
    // last of 4 + 3 × 40 = 124 bytes.
    EXPECT_EQ(raw[84], 0x84);  // 900, the second original's size
    EXPECT_EQ(raw[123], 0x22);

    const auto back = payload::AcceptedOriginals::Parse(raw.data(), raw.size());
    ASSERT_TRUE(back);
    EXPECT_EQ(back->Carried(), kCarried);
    ASSERT_EQ(back->Count(), 2u);
    EXPECT_EQ(back->Original(0), kOld);
    EXPECT_EQ(back->Original(1), kOlder);
}

// Every stored form other than exactly one well-made record is refused: each
// length is checked against the count, before anything is read past it.
TEST(AcceptedOriginals, ParseRefusesMalformedRecords) {
    const Bytes good = payload::SerializeAcceptedOriginals(kCarried, {kOld, kOlder});
    // Copies the good record and overwrites its first four bytes with n, low byte first, so the
    // count disagrees with the records that actually follow.
    const auto withCount = [&](std::uint32_t n) {
        Bytes b = good;
        for (int i = 0; i < 4; ++i) b[i] = std::uint8_t(n >> (8 * i));
        return b;
    };
    const auto cut = [&](std::size_t size) { return Bytes(good.begin(), good.begin() + std::ptrdiff_t(size)); };
    Bytes longer = good;
    longer.push_back(0);
    // A record holding only the carried identity with its count set to 0. It is refused, so a
    // parsed record always names at least one original.
    Bytes carriedAlone = cut(4 + payload::kIdentitySize);
    carriedAlone[0] = 0;
    Bytes extraRecord = good;
    extraRecord.insert(extraRecord.end(), payload::kIdentitySize, 0x33);  // count still says 2
    // 0x06666667 × 40 = 4294967320 = 2^32 + 24. A byte length computed in 32 bits would wrap to a
    // small value, and the parse must still refuse this count.
    const struct {
        const char* what;
        Bytes bytes;
    } cases[] = {
        {"empty", {}},
        {"the count alone", cut(4)},
        {"shorter than the count", cut(3)},
        {"the carried executable alone, count 0", carriedAlone},
        {"count 0 with records after it", withCount(0)},
        {"the carried executable alone, count 1", cut(4 + payload::kIdentitySize)},
        {"a record cut short", cut(good.size() - 1)},
        {"a record cut in half", cut(good.size() - payload::kIdentitySize / 2)},
        {"a byte after the last record", longer},
        {"a record more than the count", extraRecord},
        {"count one less", withCount(1)},
        {"count one more", withCount(3)},
        {"count at its largest", withCount(0xFFFFFFFF)},
        {"count that overflows a 32-bit size times 40", withCount(0x06666667)},
        {"an original equal to the carried one", payload::SerializeAcceptedOriginals(kCarried, {kOld, kCarried})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(payload::AcceptedOriginals::Parse(c.bytes.data(), c.bytes.size()));
    }
    // One original is enough.
    const Bytes one = payload::SerializeAcceptedOriginals(kCarried, {kOld});
    // One original is the smallest record Parse accepts. Count() then reports exactly that one.
    const auto parsed = payload::AcceptedOriginals::Parse(one.data(), one.size());
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->Count(), 1u);
}

TEST(AcceptedOriginals, ClassifyByBothSizeAndDigest) {
    const Bytes raw = payload::SerializeAcceptedOriginals(kCarried, {kOld, kOlder});
    const auto record = payload::AcceptedOriginals::Parse(raw.data(), raw.size());
    ASSERT_TRUE(record);
    using payload::Edition;
    // Classify gives Original only when both the size and the digest equal those of the same
    // original, and Carried for the carried identity. A size taken from one original with a digest
    // from another, or a matching digest with another size, is Other.
    EXPECT_EQ(payload::Classify(*record, kOld), Edition::Original);
    EXPECT_EQ(payload::Classify(*record, kOlder), Edition::Original);
    EXPECT_EQ(payload::Classify(*record, kCarried), Edition::Carried);
    EXPECT_EQ(payload::Classify(*record, Id(1000, 0x22)), Edition::Other) << "one original's size, another's digest";
    EXPECT_EQ(payload::Classify(*record, Id(1001, 0x11)), Edition::Other) << "the digest, another size";
    EXPECT_EQ(payload::Classify(*record, Id(0, 0)), Edition::Other);
}

TEST(AcceptedOriginals, IdentityIsTheSizeAndTheSha256) {
    const std::string abc = "abc";
    const payload::FileIdentity id = payload::IdentityOf(abc.data(), abc.size());
    // The identity of "abc" is its byte count, 3, paired with whatever Sha256Of gives for the same
    // three bytes.
    EXPECT_EQ(id.size, 3u);
    EXPECT_EQ(id.sha256, payload::Sha256Of(abc.data(), abc.size()));
}

}  // namespace

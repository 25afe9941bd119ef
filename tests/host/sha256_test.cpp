/*
 * Checks the SHA-256 code in payload/sha256.h two ways. Sha256Of over a whole buffer must match
 * published digests. A Sha256 fed through Update in pieces, then Final, must match Sha256Of on the
 * same bytes. Hex renders a digest as lowercase text so a mismatch prints readably.
 */
#include "payload/sha256.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace {

std::string Hex(const payload::Sha256Digest& digest) {
    static const char kDigits[] = "0123456789abcdef";
    std::string s;
    for (std::uint8_t b : digest) {
        // Each byte gives two digits, high nibble first: 0xAB gives 'a' then 'b'.
        s += kDigits[b >> 4];
        s += kDigits[b & 15];
    }
    return s;
}

// The test vectors published with FIPS 180-4 (NIST's examples) and their
// common companions, across the padding's edges: 55 bytes fit one block with
// the length, 56 need a second block.
TEST(Sha256, PublishedVectors) {
    struct {
        std::string in;
        const char* digest;
    } cases[] = {
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {"abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqrlmnopqrsmnopqrstnopq"
         "rstu",
         "cf5b16a778af8380036ce59e7b0492370b249b11e8f07a51afac45037afee9d1"},
        {std::string(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
        {"The quick brown fox jumps over the lazy dog",
         "d7a8fbb307d7809469ca9abcb0082e4f8d5651e46d3cdb762d02d0bf37c9e592"},
    };
    for (const auto& c : cases) {
        // The size is appended to the failure message, since printing the million-byte input would
        // be unreadable.
        EXPECT_EQ(Hex(payload::Sha256Of(c.in.data(), c.in.size())), c.digest) << c.in.size() << " bytes";
    }
}

// Pieces of every size, across block boundaries, hash as the whole does.
TEST(Sha256, PiecesHashAsTheWhole) {
    std::string text;
    // (i * 7) % 26 cycles through the alphabet: i = 1 gives 'h', and i = 4 gives 'c' because 28 %
    // 26 = 2.
    for (int i = 0; i < 300; ++i) text += char('a' + i * 7 % 26);
    for (std::size_t length : {0, 1, 55, 56, 63, 64, 65, 119, 120, 128, 300}) {
        const std::string whole = text.substr(0, length);
        const payload::Sha256Digest expected = payload::Sha256Of(whole.data(), whole.size());
        for (std::size_t piece : {1, 3, 63, 64, 65}) {
            payload::Sha256 hash;
            for (std::size_t at = 0; at < length; at += piece) {
                // The final piece shrinks to what remains, so length 65 in pieces of 64 feeds 64
                // bytes, then 1.
                hash.Update(whole.data() + at, std::min(piece, length - at));
            }
            EXPECT_EQ(hash.Final(), expected) << length << " bytes in pieces of " << piece;
        }
    }
}

}  // namespace

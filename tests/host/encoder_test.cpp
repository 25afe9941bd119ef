#include "payload/pack/encoder.h"

#include <gtest/gtest.h>
#include <sys/mman.h>

#include <algorithm>
#include <string>

#include "payload/decoder.h"
#include "payload/format.h"
#include "payload/memory_stream.h"
#include "payload/pack/token_emitter.h"
#include "tests/support/reference_decoder.h"
#include "tests/support/sample_data.h"
#include "tests/support/token_census.h"
#include "tests/support/window_input.h"

namespace {

using namespace testsupport;
using payload::EncodePayload;

constexpr std::size_t KiB = 1024, MiB = 1024 * 1024;

Bytes Decode(const Bytes& container) {
    payload::MemorySource source(container);
    payload::VectorSink sink;
    payload::DecodePayload(source, sink);
    return sink.bytes;
}

// Header + a token stream made by hand.
Bytes Container(const Bytes& stream, std::size_t unpacked) {
    std::uint8_t header[payload::kHeaderSize];
    payload::WriteHeader(header, {std::int32_t(stream.size()), std::int32_t(unpacked)});
    Bytes out(sizeof header + stream.size());
    std::copy(header, header + sizeof header, out.begin());
    std::copy(stream.begin(), stream.end(), out.begin() + sizeof header);
    return out;
}

// Packs, then checks the container every way we can: the header as the packer
// must write it, both decoders giving the input back, and a stream with no
// token passing unpackedSize and nothing after the last token.
void ExpectRoundTrip(const Bytes& input, int level) {
    const Bytes c = EncodePayload(input.data(), input.size(), {level});
    ASSERT_GE(c.size(), payload::kHeaderSize);
    EXPECT_EQ((Bytes{c[0], c[1], c[2], c[3]}), (Bytes{'Y', 'B', 0x83, 0x03}));
    EXPECT_EQ(payload::LoadLE32(c.data() + 4), std::int32_t(c.size() - payload::kHeaderSize));
    EXPECT_EQ(payload::LoadLE32(c.data() + 8), std::int32_t(input.size()));
    EXPECT_EQ(payload::LoadLE32(c.data() + 12), 0);
    EXPECT_TRUE(Decode(c) == input) << "DecodePayload differs";
    const ReferenceResult ref = ReferenceDecode(c);
    EXPECT_EQ(ref.outcome, Outcome::Ok);
    EXPECT_TRUE(ref.output == input) << "reference decoder differs";
    EXPECT_NO_THROW(CountTokens(c));
}

// Every size edge of the format: run lengths (9, 40), token lengths (255,
// 256, 1024, 4096), the reach (16384), the flush point (2 MiB) and the window.
TEST(EncodePayload, RoundTripsAtEverySizeEdge) {
    const std::size_t small[] = {0,  1,   2,   3,   4,   5,    8,    9,    10,   17,   39,   40,   41,    49,   80,
                                 81, 255, 256, 257, 258, 1023, 1024, 1025, 4095, 4096, 4097, 4099, 16384, 16385};
    for (std::size_t n : small) {
        for (int level : {payload::kMinLevel, payload::kDefaultLevel}) {
            SCOPED_TRACE("size " + std::to_string(n) + " level " + std::to_string(level));
            ExpectRoundTrip(Zeros(n), level);
            ExpectRoundTrip(TextBytes(n, unsigned(n)), level);
            ExpectRoundTrip(RandomBytes(n, unsigned(n)), level);
            ExpectRoundTrip(Periodic(3, n, 1), level);
        }
    }
    for (std::size_t n : {2 * MiB - 1, 2 * MiB, 2 * MiB + 1, 3 * MiB + 4097}) {
        SCOPED_TRACE("size " + std::to_string(n));
        ExpectRoundTrip(Zeros(n), payload::kDefaultLevel);
        ExpectRoundTrip(Concat({TextBytes(n / 2, 3), RandomBytes(n - n / 2, 4)}), payload::kDefaultLevel);
    }
}

TEST(EncodePayload, RoundTripsEveryLevel) {
    const Bytes input = Concat({TextBytes(40 * KiB, 5), RandomBytes(5 * KiB, 6), Periodic(700, 20 * KiB, 7)});
    for (int level = payload::kMinLevel; level <= payload::kMaxLevel; ++level) {
        SCOPED_TRACE(level);
        ExpectRoundTrip(input, level);
    }
}

// Matches at the edge of the reach: random blocks repeated with a period of
// 16384 are copied, a period of 16385 is out of reach and stays literal.
TEST(EncodePayload, MatchesAtTheFarthestDistance) {
    for (std::size_t period : {std::size_t(16383), std::size_t(16384), std::size_t(16385)}) {
        SCOPED_TRACE(period);
        const Bytes input = Periodic(period, 3 * period, unsigned(period));
        ExpectRoundTrip(input, payload::kDefaultLevel);
        const std::size_t packed = EncodePayload(input.data(), input.size()).size();
        if (period <= payload::kMaxDistance) {
            EXPECT_LT(packed, period + period / 10);
        } else {
            EXPECT_GT(packed, input.size());
        }
    }
}

// The round-trip fuzz target packs its short inputs grown across the window
// (tests/support/window_input.h). Whatever the input, at every level, the
// packer then uses a match from exactly the farthest distance: the grown
// input's filler there has no nearer copy.
TEST(EncodePayload, FuzzInputsGrownAcrossTheWindowReachIt) {
    const Bytes inputs[] = {{}, {7}, RandomBytes(1100, 8), Zeros(1100), TextBytes(700, 9), Periodic(5, 300, 10)};
    for (const Bytes& input : inputs) {
        SCOPED_TRACE("input of " + std::to_string(input.size()) + " bytes");
        const Bytes grown = GrowAcrossWindow(input.data(), input.size());
        EXPECT_TRUE(std::equal(input.begin(), input.end(), grown.begin()));
        EXPECT_GT(grown.size(), payload::kMaxDistance + 64);
        EXPECT_EQ(grown, GrowAcrossWindow(input.data(), input.size()));
        for (int level = payload::kMinLevel; level <= payload::kMaxLevel; ++level) {
            SCOPED_TRACE(level);
            ExpectRoundTrip(grown, level);
            const TokenCensus census = CountTokens(EncodePayload(grown.data(), grown.size(), {level}));
            EXPECT_GE(census.atMaxDistance, 1u);
            EXPECT_EQ(census.maxDistance, payload::kMaxDistance);
        }
    }
}

TEST(EncodePayload, RoundTripsRealExecutables) {
    const auto files = RealExecutables(3, 2 * MiB);
    if (files.empty()) GTEST_SKIP() << "no Wine DLLs and no /usr/bin programs on this machine";
    for (const auto& path : files) {
        SCOPED_TRACE(path.string());
        const Bytes input = ReadFile(path);
        ExpectRoundTrip(input, payload::kDefaultLevel);
        ExpectRoundTrip(input, payload::kMinLevel);
        // Executables compress: a packer that only copied literals would not.
        EXPECT_LT(EncodePayload(input.data(), input.size()).size(), input.size() * 9 / 10);
    }
}

// Each token kind shows up where it pays, counted by reading the stream.
TEST(EncodePayload, UsesEveryTokenKindWhereItPays) {
    struct Case {
        const char* name;
        Bytes input;
        std::size_t TokenCensus::*kind;
    };
    const Case cases[] = {
        {"text: literals", TextBytes(64 * KiB, 1), &TokenCensus::literals},
        {"text: short matches", TextBytes(64 * KiB, 1), &TokenCensus::shorts},
        {"text: middle matches", TextBytes(64 * KiB, 1), &TokenCensus::middles},
        {"text: long matches", Concat({RandomBytes(2000, 9), TextBytes(30 * KiB, 2), RandomBytes(2000, 9)}),
         &TokenCensus::longs},
        {"random: literal runs", RandomBytes(64 * KiB, 2), &TokenCensus::runs},
        {"a 300-byte block twice: 256 escape", Periodic(300, 600, 3), &TokenCensus::escape256},
        {"a 1100-byte block twice: 1024 escape", Periodic(1100, 2200, 4), &TokenCensus::escape1024},
        {"zeros: 4096 escape", Zeros(64 * KiB), &TokenCensus::escape4096},
    };
    for (const Case& c : cases) {
        for (int level : {payload::kMinLevel, payload::kDefaultLevel}) {
            SCOPED_TRACE(std::string(c.name) + ", level " + std::to_string(level));
            const TokenCensus census = CountTokens(EncodePayload(c.input.data(), c.input.size(), {level}));
            EXPECT_GT(census.*c.kind, 0u);
        }
    }
}

// Incompressible input goes into runs of 40: the stream grows by 1/40 plus
// the flag bits, and no more; the header limit depends on it.
TEST(EncodePayload, IncompressibleInputGrowsByRunOverheadOnly) {
    for (std::size_t n : {std::size_t(40), std::size_t(4000), 256 * KiB}) {
        SCOPED_TRACE(n);
        const Bytes input = RandomBytes(n, 11);
        const Bytes c = EncodePayload(input.data(), input.size());
        const TokenCensus census = CountTokens(c);
        EXPECT_GE(census.runBytes, n * 99 / 100);  // a chance match may break a run
        const std::size_t bound = n + n / 40 + n / 320 + 4;
        EXPECT_LE(c.size() - payload::kHeaderSize, bound);
    }
}

TEST(EncodePayload, SizeLimits) {
    payload::EncodeOptions tight;
    tight.sizeLimit = 1000;
    // Exactly the limit: fine. One more byte of input: refused.
    EXPECT_NO_THROW(EncodePayload(Zeros(1000).data(), 1000, tight));
    const Bytes over = Zeros(1001);
    EXPECT_THROW(EncodePayload(over.data(), over.size(), tight), payload::ETooLarge);
    // Input within the limit whose stream grows past it: refused too.
    const Bytes random = RandomBytes(990, 5);
    try {
        EncodePayload(random.data(), random.size(), tight);
        ADD_FAILURE() << "no exception";
    } catch (const payload::ETooLarge& e) {
        EXPECT_NE(e.message().find("packed stream of"), std::string::npos) << e.message();
    }
    // The real limit, 2^31 - 1: a 2 GiB input is refused before any byte is read
    // (the mapping is never touched, so it costs no memory).
    const std::size_t huge = std::size_t(INT32_MAX) + 1;
    void* map = mmap(nullptr, huge, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    ASSERT_NE(map, MAP_FAILED);
    try {
        EncodePayload(static_cast<const std::uint8_t*>(map), huge);
        ADD_FAILURE() << "no exception";
    } catch (const payload::ETooLarge& e) {
        EXPECT_NE(e.message().find("2147483648 bytes"), std::string::npos) << e.message();
    }
    munmap(map, huge);
}

TEST(EncodePayload, RejectsUnknownLevels) {
    const Bytes input = TextBytes(100, 1);
    for (int level : {payload::kMinLevel - 1, payload::kMaxLevel + 1}) {
        EXPECT_THROW(EncodePayload(input.data(), input.size(), {level}), base::Exception) << level;
    }
}

// The emitter spends a match as its price says: same bytes covered, same
// bits, and the tokens decode to the right copy.
TEST(TokenEmitter, MatchesCostWhatTheyArePriced) {
    const Bytes history = RandomBytes(payload::kMaxDistance, 21);
    for (unsigned distance : {1u, 2u, 32u, 33u, 1024u, 1025u, 16384u}) {
        for (unsigned length : {2u, 3u, 4u, 5u, 18u, 19u, 255u, 256u, 257u, 258u, 259u, 1023u, 1024u, 1025u, 1026u,
                                1027u, 4095u, 4096u}) {
            SCOPED_TRACE("distance " + std::to_string(distance) + " length " + std::to_string(length));
            Bytes stream;
            payload::TokenEmitter emitter(stream);
            emitter.Literals(history.data(), history.size());
            const std::size_t before = stream.size();
            const TokenCensus prefix = CountTokens(Container(stream, history.size()));
            const unsigned consumed = emitter.Match(distance, length);
            const payload::MatchPrice price = payload::PriceMatch(distance, length);
            EXPECT_EQ(consumed, price.consumed);
            // At most an orphan tail that no token carries is left over.
            const unsigned minTail = distance <= 32 ? 2 : 3;
            EXPECT_LE(length - consumed, length < minTail ? length : minTail - 1);
            if (consumed == 0) continue;

            const Bytes container = Container(stream, history.size() + consumed);
            const TokenCensus all = CountTokens(container);
            const std::size_t tokens = all.Tokens() - prefix.Tokens();
            // Token bytes (flag bytes aside) and one flag bit per token.
            std::size_t flagBytes = 0;
            for (std::size_t t = prefix.Tokens(); t < all.Tokens(); ++t) flagBytes += t % 8 == 0;
            EXPECT_EQ(8 * (stream.size() - before - flagBytes) + tokens, price.bits);

            Bytes expected = history;
            for (unsigned k = 0; k < consumed; ++k) expected.push_back(expected[expected.size() - distance]);
            EXPECT_TRUE(Decode(container) == expected);
        }
    }
}

TEST(TokenEmitter, LiteralStretchesUseRunsFromNineBytes) {
    for (std::size_t n = 0; n <= 130; ++n) {
        SCOPED_TRACE(n);
        const Bytes bytes = RandomBytes(n, unsigned(n));
        Bytes stream;
        payload::TokenEmitter(stream).Literals(bytes.data(), n);
        const Bytes container = Container(stream, n);
        const TokenCensus c = CountTokens(container);
        EXPECT_EQ(c.runs, n / 40 + (n % 40 >= 9 ? 1 : 0));
        EXPECT_EQ(c.literals, n % 40 >= 9 ? 0 : n % 40);
        EXPECT_EQ(8 * (stream.size()) - 8 * ((c.Tokens() + 7) / 8) + c.Tokens(), payload::PriceLiterals(n));
        EXPECT_TRUE(Decode(container) == bytes);
    }
}

}  // namespace

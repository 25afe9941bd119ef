/*
 * Tests DecodePayload on containers built by TokenWriter: a 16-byte header, whose bytes 4 and 8
 * start the packed and unpacked sizes, followed by the token stream. Each case checks the bytes
 * the sink receives. Many also record the sizes of reads and writes, or compare the decoder with
 * ReferenceDecode. The cases cover every token kind at its limits, how unpackedSize stops
 * decoding, the stream and output counts in the result, 1 MiB write blocks, the window sizing, and
 * which exception each failure throws with nothing written.
 */
#include "payload/decoder.h"

#include <gtest/gtest.h>

#include <numeric>
#include <random>
#include <string>

#include "payload/format.h"
#include "payload/memory_stream.h"
#include "tests/support/recording_streams.h"
#include "tests/support/reference_decoder.h"
#include "tests/support/token_writer.h"

namespace {

using payload::DecodePayload;
using testsupport::RecordingSink;
using testsupport::RecordingSource;
using testsupport::TokenWriter;
using Bytes = std::vector<std::uint8_t>;

// Uses a plain memory source and sink. Any exception reaches the calling test.
Bytes Decode(const Bytes& container) {
    payload::MemorySource source(container);
    payload::VectorSink sink;
    DecodePayload(source, sink);
    return sink.bytes;
}

Bytes Text(const std::string& s) { return Bytes(s.begin(), s.end()); }

// The values are consecutive modulo 256, because iota increments a uint8_t, so any 256 bytes in a
// row are all different.
Bytes Seq(std::size_t n, std::uint8_t first = 'A') {
    Bytes b(n);
    std::iota(b.begin(), b.end(), first);
    return b;
}

TEST(DecodePayload, WorkedExample) {
    const Bytes container = {0x59, 0x42, 0x00, 0x00, 0x13, 0x00, 0x00, 0x00, 0x17, 0x00, 0x00, 0x00,
                             0x00, 0x00, 0x00, 0x00, 0x3C, 0x61, 0x62, 0x06, 0x03, 0x67, 0x68, 0x69,
                             0x6A, 0x6B, 0x6C, 0x6D, 0x6E, 0x6F, 0x80, 0xE0, 0xC0, 0x00, 0x02};
    RecordingSource source(container);
    RecordingSink sink;
    DecodePayload(source, sink);
    EXPECT_EQ(sink.bytes, Text("abababghijklmnoabaaaaaa"));
    // There are two reads, the header and then the whole packed stream. There is one write,
    // because the output is far below a 1 MiB block.
    EXPECT_EQ(source.reads, (std::vector<std::size_t>{16, 19}));
    EXPECT_EQ(sink.writes, (std::vector<std::size_t>{23}));
}

// Each case is a token stream, the unpackedSize to put in its header, and the bytes both decoders
// must produce.
struct TokenCase {
    const char* name;
    TokenWriter tokens;
    std::int32_t unpackedSize;
    Bytes expected;
};

Bytes Repeat(const Bytes& prefix, std::uint8_t b, std::size_t n) {
    Bytes out = prefix;
    out.insert(out.end(), n, b);
    return out;
}

Bytes Concat(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Output of `prefix` followed by a copy of `length` bytes from `distance` back.
Bytes WithMatch(Bytes out, std::size_t distance, std::size_t length) {
    // This copies one byte at a time so that a distance shorter than the length re-reads bytes the
    // same loop just appended. For example, "q" with distance 1 and length 18 gives 19 copies of
    // 'q'.
    for (std::size_t k = 0; k < length; ++k) out.push_back(out[out.size() - distance]);
    return out;
}

std::vector<TokenCase> TokenCases() {
    // run40 starts at 'A' and run32 at 'a'.
    const Bytes run40 = Seq(40), run32 = Seq(32, 'a');
    // A 16 KiB history of distinct-enough bytes for the farthest matches.
    TokenWriter far;
    Bytes farOut;
    // 16384 / 40 + 1 = 410 chunks of 40 bytes give 16400 bytes, so a 16384-byte distance lands 16
    // bytes into the history.
    for (int i = 0; i < 16384 / 40 + 1; ++i) {
        // The chunk starts step by 7 and wrap, so chunks differ from each other.
        const Bytes chunk = Seq(40, std::uint8_t(i * 7));
        far.Run(chunk);
        farOut = Concat(farOut, chunk);
    }
    std::vector<TokenCase> cases = {
        {"LiteralThenShortMatchDistance1", TokenWriter().Literal('X').Short(1, 4), 5, Text("XXXXX")},
        {"RunOfNine", TokenWriter().Run(Seq(9)), 9, Seq(9)},
        {"RunOfForty", TokenWriter().Run(run40), 40, run40},
        {"ShortMatchFarthestShortest", TokenWriter().Run(run32).Short(32, 2), 34, WithMatch(run32, 32, 2)},
        {"ShortMatchFarthestLongest", TokenWriter().Run(run32).Short(32, 4), 36, WithMatch(run32, 32, 4)},
        {"MiddleMatchShortest", TokenWriter().Run(run40).Middle(40, 3), 43, WithMatch(run40, 40, 3)},
        {"MiddleMatchLongestOverlapping", TokenWriter().Literal('q').Middle(1, 18), 19, Repeat(Text("q"), 'q', 18)},
        {"LongMatchLength255", TokenWriter().Literal('z').Long(1, 255), 256, Repeat(Text("z"), 'z', 255)},
        {"LongEscape256", TokenWriter().Literal('z').Long(1, 256), 257, Repeat(Text("z"), 'z', 256)},
        {"LongEscape1024", TokenWriter().Literal('z').Long(1, 1024), 1025, Repeat(Text("z"), 'z', 1024)},
        {"LongEscape4096", TokenWriter().Literal('z').Long(1, 4096), 4097, Repeat(Text("z"), 'z', 4096)},
        {"LongMatchShortest", TokenWriter().Run(run40).Long(7, 3), 43, WithMatch(run40, 7, 3)},
        {"UnpackedZero", TokenWriter().Literal('a'), 0, {}},
        {"UnpackedNegative", TokenWriter().Literal('a'), -1, {}},
        {"UnpackedMostNegative", TokenWriter().Literal('a'), INT32_MIN, {}},
        // The token that passes unpackedSize is written whole, and no further one.
        {"SurplusTokenWrittenWhole", TokenWriter().Literal('a').Long(1, 100).Literal('b'), 2,
         Repeat(Text("a"), 'a', 100)},
        {"TrailingBytesIgnored", TokenWriter().Literals("ab").Raw({0xFF, 0xFF, 0xC0}), 2, Text("ab")},
        // Eight tokens end the stream: the ninth flag byte is a spare byte.
        {"EndsAfterEighthToken", TokenWriter().Literals("abcd").Short(4, 4).Literals("efg"), 11, Text("abcdabcdefg")},
        // A ninth token after a full group uses a fresh flag byte.
        {"NinthTokenNewFlagByte",
         TokenWriter()
             .Literal('a')
             .Short(1, 2)
             .Short(1, 2)
             .Short(1, 2)
             .Short(1, 2)
             .Short(1, 2)
             .Short(1, 2)
             .Short(1, 2)
             .Short(1, 4),
         19, Repeat(Text("a"), 'a', 18)},
    };
    // Lead 0xBF, F 0xFF: distance 1024, length 18; lead 0xFF, F 0xFF: distance 16384.
    cases.push_back({"MiddleMatchFarthest", TokenWriter(far).Middle(1024, 18), std::int32_t(farOut.size() + 18),
                     WithMatch(farOut, 1024, 18)});
    // 4096 bytes from distance 16384 lie wholly inside the 16400-byte history, so the copy does
    // not overlap its own output.
    cases.push_back({"LongMatchFarthest", TokenWriter(far).Long(16384, 4096), std::int32_t(farOut.size() + 4096),
                     WithMatch(farOut, 16384, 4096)});
    return cases;
}

// Checking both decoders against the same expected bytes catches a wrong TokenWriter encoding as
// well as a wrong decoder.
TEST(DecodePayload, Tokens) {
    for (const TokenCase& c : TokenCases()) {
        SCOPED_TRACE(c.name);
        // Container(unpackedSize) writes the given size into the header in place of the output
        // length the tokens produce.
        const Bytes container = c.tokens.Container(c.unpackedSize);
        EXPECT_EQ(Decode(container), c.expected);
        EXPECT_EQ(testsupport::ReferenceDecode(container).output, c.expected);
    }
}

// Each stream begins with one byte ahead of its tokens.
TEST(DecodePayload, ExtremeFieldsHaveTheirRawEncodings) {
    // The writer's encodings of the extreme cases, so the table above really
    // exercises lead 0xBF/F 0xFF, lead 0xFF/F 0xFF and runs 0x03/0x7F.
    const Bytes m = TokenWriter().Middle(1024, 18).Stream();
    EXPECT_EQ(Bytes(m.end() - 2, m.end()), (Bytes{0xBF, 0xFF}));
    const Bytes l = TokenWriter().Long(16384, 3).Stream();
    // With three bytes per long token, the four tokens of g end at indices 3, 6, 9 and 12.
    EXPECT_EQ(Bytes(l.end() - 3, l.end()), (Bytes{0xFF, 0xFF, 0x00}));
    EXPECT_EQ(TokenWriter().Run(Seq(40)).Stream()[1], 0x7F);
    EXPECT_EQ(TokenWriter().Run(Seq(9)).Stream()[1], 0x03);
    const Bytes g = TokenWriter().Long(1, 255).Long(1, 256).Long(1, 1024).Long(1, 4096).Stream();
    EXPECT_EQ((Bytes{g[3], g[6], g[9], g[12]}), (Bytes{0xFC, 0xFD, 0xFE, 0xFF}));
}

// Bytes 0 to 3 and 12 to 15 are overwritten. Only the two size fields at 4 and 8 may affect
// decoding.
TEST(DecodePayload, TagAndUninterpretedHeaderBytesAreIgnored) {
    Bytes container = TokenWriter().Literal('a').Short(1, 3).Container(4);
    const Bytes expected = Decode(container);
    for (std::size_t i : {0, 1, 2, 3, 12, 13, 14, 15}) container[i] = 0xEE;
    EXPECT_EQ(Decode(container), expected);
}

// However small or negative unpackedSize is, the second read takes the whole packed size,
// including the three raw trailing bytes.
TEST(DecodePayload, ReadsSixteenThenPackedSize) {
    for (std::int32_t unpacked : {-5, 0, 3}) {
        const Bytes container = TokenWriter().Literal('a').Short(1, 2).Raw({1, 2, 3}).Container(unpacked);
        RecordingSource source(container);
        RecordingSink sink;
        DecodePayload(source, sink);
        EXPECT_EQ(source.reads, (std::vector<std::size_t>{16, 6}));
    }
}

// Even an empty stream gets its own read, of zero bytes.
TEST(DecodePayload, EmptyStreamTakesFlagFromSpareBytes) {
    RecordingSource source(TokenWriter().Container(0));
    RecordingSink sink;
    DecodePayload(source, sink);
    EXPECT_EQ(source.reads, (std::vector<std::size_t>{16, 0}));
    EXPECT_TRUE(sink.bytes.empty());
}

// A long output: matches of every size over random runs and literals, so
// that flush points fall inside and between tokens and matches reach back
// across them.
TokenWriter LongOutput(std::size_t bytes, unsigned seed) {
    // A fixed seed makes each call with the same arguments give the same token stream.
    std::mt19937 engine(seed);
    auto rng = [&] { return unsigned(engine()); };
    TokenWriter w;
    auto randomRun = [&](std::size_t n) {
        Bytes r(n);
        for (auto& b : r) b = std::uint8_t(rng());
        return r;
    };
    // The opening 40-byte run gives the first matches some history to reach into.
    w.Run(randomRun(40));
    // The loop stops only after Produced reaches bytes, so the output can overshoot by up to one
    // 4096-byte match.
    while (w.Produced() < bytes) {
        const auto back = [&](unsigned limit) {
            // Distances run from 1 to min(limit, produced), so no match reaches before the first
            // output byte.
            return 1 + unsigned(rng() % std::min<std::size_t>(limit, w.Produced()));
        };
        // The six kinds are long matches of 4096 bytes and of 3 to 255 bytes, middle matches of 3
        // to 18 bytes, short matches of 2 to 4 bytes, single literals, and random runs of 9 to 40
        // bytes.
        switch (rng() % 6) {
            case 0: w.Long(back(16384), 4096); break;
            case 1: w.Long(back(16384), 3 + rng() % 253); break;
            case 2: w.Middle(back(1024), 3 + rng() % 16); break;
            case 3: w.Short(back(32), 2 + rng() % 3); break;
            case 4: w.Literal(std::uint8_t(rng())); break;
            default: w.Run(randomRun(9 + rng() % 32));
        }
    }
    return w;
}

// What DecodePayload returns: the header, the stream its tokens took and the
// bytes it wrote, which tell a container that decodes whole from one whose
// header gives less than its stream holds (decoded without an error).
TEST(DecodePayload, TellsTheStreamItsTokensTookAndTheBytesItWrote) {
    // There are 4 + 1 + 3 = 8 tokens producing 11 bytes, which is one full flag group.
    const TokenWriter eight = TokenWriter().Literals("abcd").Short(4, 4).Literals("efg");
    // Adding 'h' makes a ninth token, which needs a second flag byte.
    const TokenWriter nine = TokenWriter(eight).Literal('h');
    const TokenWriter surplus = TokenWriter().Literal('a').Long(1, 100).Literal('b');
    const TokenWriter trailing = TokenWriter().Literals("ab").Raw({0xFF, 0xFF, 0xC0});
    const TokenWriter longStream = LongOutput(300000, 3);
    // Two thirds of the output in the header: the decoder stops there,
    // through its fast loop, with a third of the stream unread.
    const Bytes cut = longStream.Container(200000);
    const testsupport::ReferenceResult cutReference = testsupport::ReferenceDecode(cut);
    // This makes sure the cut case really leaves a large share of the stream unread.
    ASSERT_LT(cutReference.streamUsed, longStream.Stream().size() * 9 / 10);
    struct Case {
        const char* name;
        Bytes container;
        std::uint64_t streamUsed, produced;
        bool whole;
    };
    // The whole flag is true only for containers whose stream ends exactly where packedSize says
    // and whose output matches unpackedSize.
    const Case cases[] = {
        {"empty", TokenWriter().Container(0), 0, 0, true},
        {"eight tokens, no flag byte after them", eight.Container(), eight.Stream().size(), 11, true},
        {"a ninth token after its own flag byte", nine.Container(), nine.Stream().size(), 12, true},
        {"unpackedSize 0: the first flag byte counts for nothing", TokenWriter().Literal('a').Container(0), 0, 0,
         false},
        {"unpackedSize negative", TokenWriter().Literal('a').Container(-1), 0, 0, false},
        {"a token passes unpackedSize: the last token unread", surplus.Container(2), 5, 101, false},
        {"bytes after the last token", trailing.Container(2), 3, 2, false},
        {"a header one byte short: the last token, a match, passes it",
         TokenWriter().Literals("ab").Short(2, 4).Container(5), 4, 6, false},
        {"a long stream cut at two thirds of its output", cut, cutReference.streamUsed, cutReference.output.size(),
         false},
        {"the long stream whole", longStream.Container(), longStream.Stream().size(), longStream.Produced(), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        payload::MemorySource source(c.container);
        payload::VectorSink sink;
        const payload::DecodeResult r = DecodePayload(source, sink);
        EXPECT_EQ(r.produced, sink.bytes.size());
        EXPECT_EQ(r.header.packedSize, payload::LoadLE32(c.container.data() + 4));
        EXPECT_EQ(r.header.unpackedSize, payload::LoadLE32(c.container.data() + 8));
        // A header one byte short, or bytes left after the last token, each make this false even
        // though decoding succeeds.
        EXPECT_EQ(r.StreamEndsWhereTheHeaderSays() && r.ProducedTheHeadersSize(), c.whole);
        EXPECT_EQ(r.streamUsed, c.streamUsed);
        EXPECT_EQ(r.produced, c.produced);
        // The reference must count the same stream bytes, so the two decoders cannot agree by
        // chance on the hand-written numbers alone.
        EXPECT_EQ(r.streamUsed, testsupport::ReferenceDecode(c.container).streamUsed);
    }
}

TEST(DecodePayload, WritePatternAndMatchesAcrossFlushes) {
    const std::size_t MiB = 1024 * 1024;
    // A size of 0 still produces the 40-byte opening run, because LongOutput always emits it.
    for (std::size_t size : {std::size_t(0), std::size_t(100), 2 * MiB - 5000, 2 * MiB + 10, 5 * MiB + 777}) {
        SCOPED_TRACE(size);
        const Bytes container = LongOutput(size, unsigned(size)).Container();
        const auto reference = testsupport::ReferenceDecode(container);
        ASSERT_EQ(reference.outcome, testsupport::Outcome::Ok);
        RecordingSource source(container);
        RecordingSink sink;
        DecodePayload(source, sink);
        EXPECT_TRUE(sink.bytes == reference.output);
        // FlushPattern derives the expected block sizes from where the reference's tokens end.
        EXPECT_EQ(sink.writes, testsupport::FlushPattern(reference.tokenEnds));
        // Below 2 MiB all output arrives in one write.
        if (reference.output.size() < 2 * MiB) {
            EXPECT_EQ(sink.writes.size(), 1u);
        }
        // Every write but the last is exactly 1 MiB.
        for (std::size_t i = 0; i + 1 < sink.writes.size(); ++i) EXPECT_EQ(sink.writes[i], MiB);
    }
}

TEST(DecodePayload, FailingSinkKeepsEarlierBlocks) {
    const Bytes container = LongOutput(5 * 1024 * 1024, 7).Container();
    RecordingSource source(container);
    // failOnWrite=3 makes the sink's third write throw.
    RecordingSink sink(/*failOnWrite=*/3);
    EXPECT_THROW(DecodePayload(source, sink), payload::EWriteError);
    EXPECT_EQ(sink.writes.size(), 3u);
    // Three writes are recorded, but only the first two 1 MiB blocks keep their bytes, and those
    // must match the start of the reference output.
    EXPECT_EQ(sink.bytes.size(), 2u * 1024 * 1024);
    EXPECT_TRUE(
        std::equal(sink.bytes.begin(), sink.bytes.end(), testsupport::ReferenceDecode(container).output.begin()));
}

struct FailureCase {
    const char* name;
    Bytes container;
    testsupport::Outcome outcome;
};

// The failing containers are variations of a small good container, plus streams cut inside a
// token.
std::vector<FailureCase> FailureCases() {
    using testsupport::Outcome;
    const Bytes good = TokenWriter().Literal('a').Short(1, 4).Container();
    std::vector<FailureCase> cases;
    // Headers of 0, 1 and 15 bytes are all too short to read.
    for (std::size_t n : {0, 1, 15})
        cases.push_back({"ShortHeader", Bytes(good.begin(), good.begin() + n), Outcome::ReadError});
    cases.push_back({"StreamShorterThanPackedSize", Bytes(good.begin(), good.end() - 1), Outcome::ReadError});
    // A packed size of INT32_MAX cannot be read from so small a source, so this is a read error
    // rather than corrupt data.
    cases.push_back(
        {"PackedSizeFarBeyondSource", TokenWriter().Literal('a').Container(1, INT32_MAX), Outcome::ReadError});
    // A negative packed size is corrupt data, not a read error.
    cases.push_back({"NegativePackedSize", TokenWriter().Literal('a').Container(1, -1), Outcome::Corrupt});
    cases.push_back({"MostNegativePackedSize", TokenWriter().Literal('a').Container(1, INT32_MIN), Outcome::Corrupt});
    cases.push_back({"MatchBeforeFirstByte", TokenWriter().Short(1, 2).Container(), Outcome::Corrupt});
    // Distance 3 with only two bytes produced reaches one byte before the start.
    cases.push_back({"MatchOneTooFar", TokenWriter().Literals("ab").Long(3, 3).Container(), Outcome::Corrupt});
    cases.push_back({"LiteralPastStream", TokenWriter().Literal('a').Container(2), Outcome::Corrupt});
    // A ninth token would have to come from the spare flag byte that ends a full group of eight.
    cases.push_back({"LiteralFromSpareFlagByte", TokenWriter().Literals("aaaaaaaa").Container(9), Outcome::Corrupt});
    cases.push_back({"EmptyStreamWithOutputDue", TokenWriter().Container(1), Outcome::Corrupt});
    {
        Bytes c = TokenWriter().Run(Seq(20)).Container();
        // Dropping the run's last byte and rewriting packedSize to match makes the stream readable
        // in full, so the failure is corrupt data inside the run rather than a short read.
        c.resize(c.size() - 1);
        payload::StoreLE32(c.data() + 4, std::int32_t(c.size() - 16));
        cases.push_back({"RunPastStream", c, Outcome::Corrupt});
    }
    for (auto [name, drop] :
         {std::pair{"MiddleWithoutF", 1}, std::pair{"LongWithoutG", 1}, std::pair{"LongWithoutFG", 2}}) {
        TokenWriter w;
        w.Literal('a');
        std::string n = name;
        if (n == "MiddleWithoutF")
            w.Middle(1, 3);
        else
            w.Long(1, 3);
        Bytes c = w.Container();
        // This drops the match's last one or two bytes, with packedSize rewritten to match.
        c.resize(c.size() - std::size_t(drop));
        payload::StoreLE32(c.data() + 4, std::int32_t(c.size() - 16));
        cases.push_back({name, c, Outcome::Corrupt});
    }
    return cases;
}

// Each case is first checked against the reference, then run on both sizeable and pipe sources. A
// failure must never reach the sink.
TEST(DecodePayload, FailuresThrowTheRightErrorAndWriteNothing) {
    using testsupport::Outcome;
    for (const FailureCase& c : FailureCases()) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(testsupport::ReferenceDecode(c.container).outcome, c.outcome);
        for (bool sizeable : {true, false}) {
            RecordingSource source(c.container, sizeable);
            RecordingSink sink;
            try {
                DecodePayload(source, sink);
                // This is reached only if decoding returned without throwing.
                ADD_FAILURE() << "no exception";
            } catch (const payload::EReadError& e) {
                EXPECT_EQ(c.outcome, Outcome::ReadError);
                // A read error carries a fixed message, the same one the ErrorTexts test checks.
                EXPECT_STREQ(e.what(), "ストリームからの読み込みエラー");
            } catch (const payload::ECorruptData&) {
                EXPECT_EQ(c.outcome, Outcome::Corrupt);
            }
            EXPECT_TRUE(sink.writes.empty());
        }
    }
}

TEST(DecodePayload, OversizedPackedSizeFailsBeforeAllocating) {
    // A sizeable source is refused after the header read alone.
    RecordingSource source(TokenWriter().Literal('a').Container(1, INT32_MAX));
    RecordingSink sink;
    EXPECT_THROW(DecodePayload(source, sink), payload::EReadError);
    // A single read of 16 bytes shows that the size is refused before the stream is read.
    EXPECT_EQ(source.reads, (std::vector<std::size_t>{16}));
}

// DecoderWindowSize takes the packed and unpacked sizes from the header.
TEST(DecodePayload, WindowIsSizedToWhatTheOutputCanNeed) {
    // The output plus one more token and 64 bytes, the stream's bound (4096
    // bytes per 3), or 3 MiB, whichever is least.
    constexpr std::size_t kExtra = payload::kMaxTokenLength + 64;
    // A packed size of 0, or a negative unpacked size, leaves only the margin of one token plus 64
    // bytes.
    const struct {
        std::int32_t packed, unpacked;
        std::size_t window;
    } cases[] = {
        {0, 0, kExtra},
        {10, -5, kExtra},
        {19, 23, 23 + kExtra},
        {5, INT32_MAX, 2 * payload::kMaxTokenLength + 64},
        {1000000, 2000000, 2000000 + kExtra},
        {1000000, std::int32_t(payload::kWindowSize - kExtra), payload::kWindowSize},
        {1000000, std::int32_t(payload::kWindowSize - kExtra + 1), payload::kWindowSize},
        {INT32_MAX, INT32_MAX, payload::kWindowSize},
    };
    // The cases around kWindowSize - kExtra check that the 3 MiB cap applies both exactly at the
    // limit and one byte past it.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.packed) + " " + std::to_string(c.unpacked));
        EXPECT_EQ(payload::DecoderWindowSize(c.packed, c.unpacked), c.window);
    }
}

// Decodes whose writes reach their window's end: the token that passes
// unpackedSize by 4095 bytes, a literal run that passes it, and a stream that
// makes all it can before it runs out. Under ASan (host-asan) a write past
// the window fails them.
TEST(DecodePayload, SmallWindowsHoldTheLastToken) {
    // The match passes unpackedSize 2 by 4095 bytes and is still written whole, 4097 bytes in all.
    EXPECT_EQ(Decode(TokenWriter().Literal('a').Long(1, 4096).Container(2)), Bytes(4097, 'a'));
    // The whole 40-byte run is written even though only one byte is due.
    EXPECT_EQ(Decode(TokenWriter().Run(Seq(40)).Container(1)), Seq(40));
    TokenWriter w;
    w.Literal('a');
    // Forty 4096-byte matches come from a short stream, so the window is sized from the stream's
    // bound rather than from INT32_MAX.
    for (int i = 0; i < 40; ++i) w.Long(1, 4096);
    RecordingSource source(w.Container(INT32_MAX));
    RecordingSink sink;
    // Decoding runs out of stream long before INT32_MAX bytes, so it throws corrupt data and no
    // block is ever written.
    EXPECT_THROW(DecodePayload(source, sink), payload::ECorruptData);
    EXPECT_TRUE(sink.writes.empty());
}

TEST(DecodePayload, ErrorTexts) {
    // The messages are fixed texts compared byte for byte.
    EXPECT_STREQ(payload::EReadError().what(), "ストリームからの読み込みエラー");
    EXPECT_STREQ(payload::EWriteError().what(), "ストリームへの書き込みエラー");
}

}  // namespace

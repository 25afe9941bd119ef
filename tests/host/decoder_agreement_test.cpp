// DecodePayload against the plain reference decoder on many random
// containers, valid, odd and corrupt: the same outcome (bytes, or the same
// exception), the same writes (1 MiB blocks, then the rest; the blocks before
// a failure), the same reads, the same count of stream bytes the tokens took
// (what tells a container that decodes whole). The fast decoder's wide copies, its literal
// batches and its careful steps near the end of the stream and before each
// flush all meet the reference here; under the sanitizers any read or write
// outside its buffers fails the test.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "payload/decoder.h"
#include "payload/format.h"
#include "payload/pack/encoder.h"
#include "tests/support/random_containers.h"
#include "tests/support/recording_streams.h"
#include "tests/support/reference_decoder.h"
#include "tests/support/sample_data.h"

namespace {

using testsupport::Outcome;
using Bytes = std::vector<std::uint8_t>;

const char* Name(Outcome o) {
    return o == Outcome::Ok ? "ok" : o == Outcome::ReadError ? "EReadError" : "ECorruptData";
}

void ExpectAgreement(const Bytes& container, bool sizeable, const std::string& what) {
    SCOPED_TRACE(what + (sizeable ? ", sizeable source" : ", pipe"));
    const testsupport::ReferenceResult expected = testsupport::ReferenceDecode(container);
    testsupport::RecordingSource source(container, sizeable);
    testsupport::RecordingSink sink;
    payload::DecodeResult result;
    const Outcome got = testsupport::DecodeOutcome(source, sink, &result);
    ASSERT_EQ(Name(got), Name(expected.outcome));
    std::vector<std::size_t> writes = testsupport::FlushPattern(expected.tokenEnds);
    if (got == Outcome::ReadError) {  // before any token
        EXPECT_TRUE(sink.writes.empty());
        return;
    }
    if (got == Outcome::Corrupt) writes.pop_back();  // the blocks before the failure, not the rest
    EXPECT_EQ(sink.writes, writes);
    ASSERT_LE(sink.bytes.size(), expected.output.size());
    EXPECT_TRUE(std::equal(sink.bytes.begin(), sink.bytes.end(), expected.output.begin()));
    if (got == Outcome::Ok) {
        EXPECT_EQ(sink.bytes.size(), expected.output.size());
        const auto packed = std::size_t(payload::LoadLE32(container.data() + 4));
        EXPECT_EQ(source.reads, (std::vector<std::size_t>{payload::kHeaderSize, packed}));
        EXPECT_EQ(result.streamUsed, expected.streamUsed);
        EXPECT_EQ(result.produced, expected.output.size());
        EXPECT_EQ(result.header.packedSize, std::int32_t(packed));
        EXPECT_EQ(result.header.unpackedSize, payload::LoadLE32(container.data() + 8));
    }
}

// Short and middling outputs: every token kind at its edges, each stream in
// all its variants.
TEST(DecoderAgreement, RandomContainers) {
    for (unsigned seed = 0; seed < 400; ++seed) {
        testsupport::RandomTokens random(seed);
        const std::size_t output = seed % 10 == 0 ? 16384 + random.Below(60000) : random.Below(3000);
        const testsupport::TokenWriter stream = random.Stream(output);
        for (unsigned variant = 0; variant < 7; ++variant) {
            std::string what;
            const Bytes container = random.Variant(stream, variant, what);
            ExpectAgreement(container, (seed + variant) % 2 == 0, "seed " + std::to_string(seed) + " variant " + what);
            if (HasFatalFailure()) return;
        }
    }
}

// Outputs across the flush points, where the fast loop hands over to careful
// steps just before each 2 MiB, and a failure after some blocks are written.
TEST(DecoderAgreement, OutputsAcrossFlushes) {
    const std::size_t MiB = 1024 * 1024;
    for (const std::size_t output : {2 * MiB - 3, 2 * MiB + 5, 5 * MiB}) {
        testsupport::RandomTokens random{unsigned(output)};
        const testsupport::TokenWriter stream = random.Stream(output);
        for (unsigned variant : {0u, 1u, 2u, 3u, 4u}) {
            std::string what;
            const Bytes container = random.Variant(stream, variant, what);
            ExpectAgreement(container, variant % 2 == 0, std::to_string(output) + " bytes, " + what);
        }
    }
}

// Arbitrary bytes after a header whose sizes roughly fit them: mostly
// corrupt streams, failing at every kind of token.
TEST(DecoderAgreement, ArbitraryBytes) {
    std::mt19937 rng(12345);
    for (int i = 0; i < 2000; ++i) {
        const std::size_t stream = rng() % 300;
        Bytes container(payload::kHeaderSize + stream);
        for (auto& b : container) b = std::uint8_t(rng());
        payload::StoreLE32(container.data() + 4, std::int32_t(stream));
        payload::StoreLE32(container.data() + 8, std::int32_t(rng() % (4 * stream + 2)));
        ExpectAgreement(container, i % 2 == 0, "arbitrary bytes " + std::to_string(i));
        if (HasFatalFailure()) return;
    }
}

// What the packer makes, at both ends of its levels, decoded in full and with
// unpackedSize cut at random points (the token that passes it written whole).
TEST(DecoderAgreement, PackedInputs) {
    std::mt19937 rng(7);
    const Bytes inputs[] = {testsupport::TextBytes(200000, 3), testsupport::RandomBytes(5000, 4),
                            testsupport::Zeros(70000)};
    for (const Bytes& input : inputs) {
        for (int level : {payload::kMinLevel, payload::kDefaultLevel}) {
            Bytes container = payload::EncodePayload(input.data(), input.size(), {level});
            ExpectAgreement(container, true, "packed at level " + std::to_string(level));
            for (int cut = 0; cut < 5; ++cut) {
                payload::StoreLE32(container.data() + 8, std::int32_t(rng() % (input.size() + 1)));
                ExpectAgreement(container, false, "packed, unpackedSize cut");
            }
        }
    }
}

}  // namespace

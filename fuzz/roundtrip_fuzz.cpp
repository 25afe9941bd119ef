// Any bytes as a file to pack: the container unpacks to exactly those bytes
// through DecodePayload and the reference decoder, and its stream is
// well-formed (no token past unpackedSize, nothing after the last token).
//
// The input is packed as it is at the fastest and the default level, and
// grown across the whole window (tests/support/window_input.h) at one level
// of 1 to 7 that the input picks: every run packs matches from up to 16 KiB
// back, with the hash chains' or the trees' tables at their full reach.
#include <cstdint>
#include <vector>

#include "fuzz/fuzz_check.h"
#include "payload/decoder.h"
#include "payload/memory_stream.h"
#include "payload/pack/encoder.h"
#include "tests/support/reference_decoder.h"
#include "tests/support/token_census.h"
#include "tests/support/window_input.h"

namespace {

testsupport::TokenCensus RoundTrip(const std::vector<std::uint8_t>& input, int level) {
    static testsupport::ReferenceResult reference;  // its buffers kept from run to run
    const std::vector<std::uint8_t> container = payload::EncodePayload(input.data(), input.size(), {level});
    payload::MemorySource source(container);
    payload::VectorSink sink;
    payload::DecodePayload(source, sink);
    FUZZ_CHECK(sink.bytes == input);
    testsupport::ReferenceDecode(container.data(), container.size(), reference);
    FUZZ_CHECK(reference.outcome == testsupport::Outcome::Ok && reference.output == input);
    testsupport::TokenCensus census;
    bool wellFormed = true;
    try {
        census = testsupport::CountTokens(container);
    } catch (const std::exception&) {
        wellFormed = false;
    }
    FUZZ_CHECK(wellFormed);
    return census;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::vector<std::uint8_t> input(data, data + size);
    RoundTrip(input, payload::kMinLevel);
    RoundTrip(input, payload::kDefaultLevel);
    const std::vector<std::uint8_t> grown = testsupport::GrowAcrossWindow(data, size);
    // The filler copied from exactly the farthest distance has no nearer
    // copy: a packer that misses it has lost its far candidates.
    FUZZ_CHECK(RoundTrip(grown, testsupport::GrownLevel(data, size)).atMaxDistance > 0);
    return 0;
}

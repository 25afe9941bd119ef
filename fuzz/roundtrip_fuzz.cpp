// Any bytes as a file to pack: the container unpacks to exactly those bytes
// at the fastest and the default level, through DecodePayload and the
// reference decoder, and its stream is well-formed (no token past
// unpackedSize, nothing after the last token).
#include <cstdint>
#include <vector>

#include "fuzz/fuzz_check.h"
#include "payload/decoder.h"
#include "payload/memory_stream.h"
#include "payload/pack/encoder.h"
#include "tests/support/reference_decoder.h"
#include "tests/support/token_census.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::vector<std::uint8_t> input(data, data + size);
    static testsupport::ReferenceResult reference;  // its buffers kept from run to run
    for (int level : {payload::kMinLevel, payload::kDefaultLevel}) {
        const std::vector<std::uint8_t> container = payload::EncodePayload(data, size, {level});
        payload::MemorySource source(container);
        payload::VectorSink sink;
        payload::DecodePayload(source, sink);
        FUZZ_CHECK(sink.bytes == input);
        testsupport::ReferenceDecode(container.data(), container.size(), reference);
        FUZZ_CHECK(reference.outcome == testsupport::Outcome::Ok && reference.output == input);
        bool wellFormed = true;
        try {
            testsupport::CountTokens(container);
        } catch (const std::exception&) {
            wellFormed = false;
        }
        FUZZ_CHECK(wellFormed);
    }
    return 0;
}

// Any bytes as a container: DecodePayload decodes them or throws one of its
// own exceptions, never touches memory outside its buffers (ASan), and agrees
// with the reference decoder on the outcome, the bytes, the write pattern and
// the reads.
#include <cstdint>
#include <vector>

#include "fuzz/fuzz_check.h"
#include "payload/decoder.h"
#include "payload/format.h"
#include "tests/support/recording_streams.h"
#include "tests/support/reference_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using testsupport::Outcome;
    const std::vector<std::uint8_t> input(data, data + size);
    const testsupport::ReferenceResult expected = testsupport::ReferenceDecode(input);

    // The decoder ignores the tag, so its first byte is free to choose the
    // source: one that can tell its size (a file, a resource) or a pipe. One
    // decode per run: under ASan each call's 3 MiB window costs a fresh mapping.
    const bool sizeable = size == 0 || (data[0] & 1) != 0;
    testsupport::RecordingSource source(input, sizeable);
    testsupport::RecordingSink sink;
    const Outcome got = testsupport::DecodeOutcome(source, sink);
    FUZZ_CHECK(got == expected.outcome);
    if (got != Outcome::Ok) return 0;
    FUZZ_CHECK(sink.bytes == expected.output);
    FUZZ_CHECK(sink.writes == testsupport::FlushPattern(expected.tokenEnds));
    const auto packed = std::size_t(payload::LoadLE32(data + 4));
    FUZZ_CHECK(source.reads == (std::vector<std::size_t>{payload::kHeaderSize, packed}));
    return 0;
}

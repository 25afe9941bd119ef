// Any bytes as a container: DecodePayload decodes them or throws one of its
// own exceptions, never touches memory outside its buffers (ASan), and agrees
// with the reference decoder on the outcome, the bytes, the write pattern,
// the reads and the bytes of stream the tokens took.
#include <cstdint>
#include <vector>

#include "fuzz/fuzz_check.h"
#include "payload/decoder.h"
#include "payload/format.h"
#include "tests/support/recording_streams.h"
#include "tests/support/reference_decoder.h"

namespace {

// A pipe that claims far more than it holds makes the decoder allocate the
// claim before its read fails: worth a run for claims near the input's size,
// where the decoder's handling is the same, but not for a few bytes claiming
// a gigabyte, which would spend the run in the allocator.
constexpr std::size_t kPipeClaimSlack = 65536;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using testsupport::Outcome;
    // Kept from run to run, so that a run pays for decoding and not for
    // growing fresh buffers to the output's size.
    static testsupport::ReferenceResult expected;
    static testsupport::RecordingSink sink;
    testsupport::ReferenceDecode(data, size, expected);
    sink.Reset();

    // The decoder ignores the tag, so its first byte is free to choose the
    // source: one that can tell its size (a file, a resource) or a pipe.
    const std::uint32_t claim = size >= payload::kHeaderSize ? std::uint32_t(payload::LoadLE32(data + 4)) : 0;
    const bool sizeable = size == 0 || (data[0] & 1) != 0 || claim > size + kPipeClaimSlack;
    testsupport::RecordingSource source(std::vector<std::uint8_t>(data, data + size), sizeable);
    payload::DecodeResult result;
    const Outcome got = testsupport::DecodeOutcome(source, sink, &result);
    FUZZ_CHECK(got == expected.outcome);
    if (got != Outcome::Ok) return 0;
    FUZZ_CHECK(sink.bytes == expected.output);
    FUZZ_CHECK(result.produced == expected.output.size());
    FUZZ_CHECK(result.streamUsed == expected.streamUsed);
    FUZZ_CHECK(sink.writes == testsupport::FlushPattern(expected.tokenEnds));
    const auto packed = std::size_t(payload::LoadLE32(data + 4));
    FUZZ_CHECK(source.reads == (std::vector<std::size_t>{payload::kHeaderSize, packed}));
    return 0;
}

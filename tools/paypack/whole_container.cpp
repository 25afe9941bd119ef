/*
 * Checks that a decode used up a container exactly as its header describes it, and throws
 * FileFailure with the figures when it did not.
 */
#include "tools/paypack/whole_container.h"

#include "payload/format.h"
#include "tools/paypack/file_failure.h"

namespace paypack {

// The checks run in order: the stream must end where the header's packed size puts it, then the
// decoded output must match the unpacked size, then no bytes may follow. For example, packedSize
// 1000 with 12 trailing bytes reports "12 bytes follow the container".
void RequireWhole(const std::string& name, const payload::DecodeResult& r, std::uint64_t bytesAfter) {
    const std::string unpacked = std::to_string(r.header.unpackedSize);
    if (!r.StreamEndsWhereTheHeaderSays()) {
        throw FileFailure(name, "its header's unpackedSize (" + unpacked + ") is reached before the end of its stream",
                          "the tokens took " + std::to_string(r.streamUsed) + " of the " +
                              std::to_string(r.header.packedSize) + " bytes its header gives");
    }
    if (!r.ProducedTheHeadersSize()) {
        throw FileFailure(name, "decodes to " + std::to_string(r.produced) + " bytes but its header says " + unpacked);
    }
    if (bytesAfter != 0) {
        throw FileFailure(name, std::to_string(bytesAfter) + " bytes follow the container",
                          "its header gives " + std::to_string(payload::kHeaderSize) + " + " +
                              std::to_string(r.header.packedSize) + " bytes");
    }
}

}  // namespace paypack

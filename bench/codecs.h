// The packers the benchmark compares, behind one interface: paypack's encoder
// and decoder, lz4hc, zlib, zstd, and memcpy as the ceiling.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace bench {

using Bytes = std::vector<std::uint8_t>;

struct Codec {
    std::string name;
    Bytes (*pack)(const Bytes& input);
    // Unpacks into `out`, which holds exactly the unpacked size.
    void (*unpack)(const Bytes& packed, Bytes& out);
};

// paypack -9, paypack -1, lz4hc -12, zlib -9, zstd -19, memcpy (in that order).
const std::vector<Codec>& Codecs();

}  // namespace bench

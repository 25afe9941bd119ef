// The rule every paypack mode that decodes a container holds it to: its
// tokens take the token stream to the end its header gives, they make exactly
// the header's unpackedSize bytes, and nothing follows the container. The
// decoder stops at unpackedSize without a word, so a container whose header
// gives less than its stream holds decodes to a cut-off executable that still
// starts with MZ and PE: SETUP.EXE would write it over the game.
#pragma once

#include <cstdint>
#include <string>

#include "payload/decoder.h"

namespace paypack {

// Throws base::Exception "NAME: why", naming the first part of the rule the
// decoding `r` broke; `bytesAfter` are the bytes that follow the container
// (16 bytes of header and packedSize of stream) in its file.
void RequireWhole(const std::string& name, const payload::DecodeResult& r, std::uint64_t bytesAfter);

}  // namespace paypack

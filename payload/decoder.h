// DecodePayload: one payload container (see format.h) from a source stream to
// a destination stream.
//
// Contract, for any input bytes whatsoever:
// - the source sees exactly two ReadBuffer calls, 16 bytes and then packedSize
//   bytes; it is never read further and never seeked;
// - the destination sees 1 MiB WriteBuffer blocks each time the window
//   reaches 2 MiB, then one write of the rest: an output under 2 MiB arrives in
//   one single write at the end;
// - memory: packedSize + 256 bytes of input and the window, 3 MiB or less
//   (DecoderWindowSize), allocated once per call; nothing per token;
// - the decoder never reads or writes outside its buffers. A negative
//   packedSize, a match reaching before the first byte produced, or a token
//   needing a byte past the token stream throws ECorruptData;
// - a packedSize larger than what a sizeable source holds throws EReadError
//   before anything is allocated;
// - exceptions of the streams pass through unchanged; blocks written before a
//   failure stay written;
// - it returns the header, the bytes of token stream its tokens took and the
//   bytes it wrote (DecodeResult). Decoding stops at unpackedSize, so a
//   container whose header gives less than its stream holds decodes without
//   an error: those counts are how a caller tells that it did not decode
//   whole.
#pragma once

#include <cstdint>

#include "payload/format.h"
#include "payload/stream.h"

namespace payload {

class ECorruptData : public base::Exception {
public:
    ECorruptData() : Exception("圧縮データが壊れています") {}
};

// What a decoding came to. streamUsed counts the token bytes and the flag
// bytes of the groups that hold a token: a flag byte taken for a group with
// none (the first, when unpackedSize asks for nothing) does not count, nor
// does a spare byte ever. The container decoded whole when the tokens took
// the stream to its end and made exactly unpackedSize bytes.
struct DecodeResult {
    ContainerHeader header;
    std::uint64_t streamUsed = 0;
    std::uint64_t produced = 0;
    bool StreamEndsWhereTheHeaderSays() const { return streamUsed == std::uint64_t(header.packedSize); }
    bool ProducedTheHeadersSize() const {
        return header.unpackedSize >= 0 && produced == std::uint64_t(header.unpackedSize);
    }
};

DecodeResult DecodePayload(ByteSource& source, ByteSink& destination);

// The window DecodePayload allocates for a header's sizes: kWindowSize, or
// less when the output cannot reach that far (unpackedSize plus one token, or
// 4096 bytes for every 3 bytes of stream).
std::size_t DecoderWindowSize(std::int32_t packedSize, std::int32_t unpackedSize);

}  // namespace payload

// DecodePayload: one payload container (see format.h) from a source stream to
// a destination stream.
//
// Contract, for any input bytes whatsoever:
// - the source sees exactly two ReadBuffer calls, 16 bytes and then packedSize
//   bytes; it is never read further and never seeked;
// - the destination sees 1 MiB WriteBuffer blocks each time the 3 MiB window
//   reaches 2 MiB, then one write of the rest: an output under 2 MiB arrives in
//   one single write at the end;
// - memory: packedSize + 256 bytes of input and the 3 MiB window, allocated
//   once per call; nothing per token;
// - the decoder never reads or writes outside its buffers. A negative
//   packedSize, a match reaching before the first byte produced, or a token
//   needing a byte past the token stream throws ECorruptData;
// - a packedSize larger than what a sizeable source holds throws EReadError
//   before anything is allocated;
// - exceptions of the streams pass through unchanged; blocks written before a
//   failure stay written.
#pragma once

#include "payload/stream.h"

namespace payload {

class ECorruptData : public base::Exception {
public:
    ECorruptData() : Exception("圧縮データが壊れています") {}
};

void DecodePayload(ByteSource& source, ByteSink& destination);

}  // namespace payload

#include "payload/decoder.h"

#include <cstring>
#include <memory>

#include "payload/format.h"

namespace payload {
namespace {

// Copies a match inside the window with the format's byte-by-byte semantics:
// when the distance is shorter than the length, the copy reads bytes it has
// just written, so the last `distance` bytes repeat.
inline void CopyMatch(std::uint8_t* out, std::size_t distance, std::size_t length) {
    const std::uint8_t* from = out - distance;
    if (distance >= length) {
        std::memcpy(out, from, length);
        return;
    }
    for (std::size_t k = 0; k < length; ++k) out[k] = from[k];
}

}  // namespace

void DecodePayload(ByteSource& source, ByteSink& destination) {
    std::uint8_t raw[kHeaderSize];
    source.ReadBuffer(raw, sizeof raw);
    const ContainerHeader header = ParseHeader(raw);
    if (header.packedSize < 0) throw ECorruptData();
    const auto packed = static_cast<std::size_t>(header.packedSize);
    if (const auto left = source.Remaining(); left && *left < packed) throw EReadError();

    std::unique_ptr<std::uint8_t[]> input(new std::uint8_t[packed + kSpareBytes]);
    std::memset(input.get() + packed, 0, kSpareBytes);
    std::unique_ptr<std::uint8_t[]> window(new std::uint8_t[kWindowSize]);
    source.ReadBuffer(input.get(), packed);

    const std::uint8_t* ip = input.get();
    const std::uint8_t* const end = ip + packed;  // token bytes must lie before this
    std::uint8_t* const win = window.get();
    std::size_t wpos = 0;
    // 64 bits: the token that passes an unpackedSize near 2^31 must not wrap.
    std::int64_t produced = 0;

    // A flag byte may be the first spare byte (packedSize 0, or a stream that
    // ends with an eighth token); every token consumes at least one byte and
    // checks it lies before `end`, so no flag byte is read beyond end[0].
    unsigned flags = *ip++;
    unsigned tokens = 0;

    while (produced < header.unpackedSize) {
        std::size_t length;
        if (!(flags & 0x80)) {
            if (ip >= end) throw ECorruptData();
            win[wpos] = *ip++;
            length = 1;
        } else {
            if (ip >= end) throw ECorruptData();
            const unsigned lead = *ip++;
            std::size_t distance;
            if (!(lead & 0x80)) {
                if ((lead & 3) == 3) {
                    length = (lead >> 2) + kRunMin;
                    if (static_cast<std::size_t>(end - ip) < length) throw ECorruptData();
                    std::memcpy(win + wpos, ip, length);
                    ip += length;
                    goto advance;
                }
                distance = (lead >> 2) + 1;
                length = (lead & 3) + kShortMinLen;
            } else if (!(lead & 0x40)) {
                if (ip >= end) throw ECorruptData();
                const unsigned f = *ip++;
                distance = ((lead & 0x3F) << 4) + (f >> 4) + 1;
                length = (f & 0x0F) + kMiddleMinLen;
            } else {
                if (end - ip < 2) throw ECorruptData();
                const unsigned f = ip[0], g = ip[1];
                ip += 2;
                distance = ((lead & 0x3F) << 8) + f + 1;
                length = g == kEscape4096   ? 4096
                         : g == kEscape1024 ? 1024
                         : g == kEscape256  ? 256
                                            : g + kLongMinLen;
            }
            // The window always holds at least 1 MiB after a flush, more than
            // any distance; before the first flush the window is the output.
            if (distance > wpos) throw ECorruptData();
            CopyMatch(win + wpos, distance, length);
        }
    advance:
        wpos += length;
        produced += static_cast<std::int64_t>(length);
        flags = (flags << 1) & 0xFF;
        if (++tokens == 8) {
            flags = *ip++;
            tokens = 0;
        }
        if (wpos >= kFlushAt) {
            destination.WriteBuffer(win, kBlockSize);
            std::memmove(win, win + kBlockSize, wpos - kBlockSize);
            wpos -= kBlockSize;
        }
    }
    destination.WriteBuffer(win, wpos);
}

}  // namespace payload

// The container decoded the plainest way: whole stream in, whole output in one
// vector, every byte copied one at a time, every index checked. The fast
// decoder must agree with it on every input: same bytes, same exception.
// It models the write pattern separately (see FlushPattern) instead of keeping
// a window, so the two share no code.
#pragma once

#include <cstdint>
#include <vector>

#include "payload/decoder.h"
#include "payload/format.h"

namespace testsupport {

enum class Outcome { Ok, ReadError, Corrupt };

// On a failure, `output` and `tokenEnds` keep what the tokens before the
// failing one produced (and perhaps part of that one's bytes): a decoder has
// flushed as much of it as its window's blocks allowed.
struct ReferenceResult {
    Outcome outcome = Outcome::Ok;
    std::vector<std::uint8_t> output;
    std::vector<std::size_t> tokenEnds;  // output size after each complete token
    // On success: the bytes of stream the tokens took, with the flag bytes of
    // the groups that hold a token (DecodeResult::streamUsed).
    std::size_t streamUsed = 0;
};

// Decodes the `size` bytes at `data` into `r`, reusing the storage of its
// vectors: a caller that decodes container after container (a fuzz target)
// keeps one result and pays for its buffers once.
inline void ReferenceDecode(const std::uint8_t* data, std::size_t size, ReferenceResult& r) {
    r.outcome = Outcome::Ok;
    r.output.clear();
    r.tokenEnds.clear();
    r.streamUsed = 0;
    auto Stop = [&r](Outcome outcome) { r.outcome = outcome; };
    if (size < payload::kHeaderSize) return Stop(Outcome::ReadError);
    const std::int32_t packed = payload::LoadLE32(data + 4);
    const std::int32_t unpacked = payload::LoadLE32(data + 8);
    if (packed < 0) return Stop(Outcome::Corrupt);
    if (size - payload::kHeaderSize < std::uint64_t(packed)) return Stop(Outcome::ReadError);

    const std::uint8_t* s = data + payload::kHeaderSize;
    const std::int64_t n = packed;
    std::int64_t i = 0;
    // Flag bytes may be spare bytes (zero); token bytes may not.
    auto flagByte = [&]() -> unsigned { return i < n ? s[i++] : (i++, 0u); };
    bool bad = false;
    auto tokenByte = [&]() -> unsigned {
        if (i >= n) {
            bad = true;
            return 0;
        }
        return s[i++];
    };
    auto& out = r.output;
    unsigned flags = flagByte();
    int used = 0;
    while (std::int64_t(out.size()) < unpacked) {
        if (!(flags & 0x80)) {
            const unsigned b = tokenByte();
            if (bad) return Stop(Outcome::Corrupt);
            out.push_back(std::uint8_t(b));
        } else {
            const unsigned lead = tokenByte();
            if (bad) return Stop(Outcome::Corrupt);
            std::int64_t dist = 0, len = 0;
            if (!(lead & 0x80) && (lead & 3) == 3) {
                for (unsigned k = 0; k < (lead >> 2) + 9; ++k) {
                    const unsigned b = tokenByte();
                    if (bad) return Stop(Outcome::Corrupt);
                    out.push_back(std::uint8_t(b));
                }
            } else {
                if (!(lead & 0x80)) {
                    dist = (lead >> 2) + 1;
                    len = (lead & 3) + 2;
                } else if (!(lead & 0x40)) {
                    const unsigned f = tokenByte();
                    dist = ((lead & 0x3F) << 4) + (f >> 4) + 1;
                    len = (f & 15) + 3;
                } else {
                    const unsigned f = tokenByte();
                    const unsigned g = tokenByte();
                    dist = ((lead & 0x3F) << 8) + f + 1;
                    len = g == 0xFF ? 4096 : g == 0xFE ? 1024 : g == 0xFD ? 256 : g + 3;
                }
                if (bad) return Stop(Outcome::Corrupt);
                if (dist > std::int64_t(out.size())) return Stop(Outcome::Corrupt);
                const auto at = std::size_t(out.size()), back = std::size_t(dist);
                out.resize(at + std::size_t(len));
                for (std::size_t k = at; k < out.size(); ++k) out[k] = out[k - back];
            }
        }
        r.tokenEnds.push_back(out.size());
        flags = (flags << 1) & 0xFF;
        if (++used == 8) {
            flags = flagByte();
            used = 0;
        }
    }
    // The flag byte of a group that got no token was taken for nothing.
    r.streamUsed = std::size_t(i) - (used == 0 ? 1 : 0);
}

inline ReferenceResult ReferenceDecode(const std::vector<std::uint8_t>& container) {
    ReferenceResult r;
    ReferenceDecode(container.data(), container.size(), r);
    return r;
}

// The sizes of the decoder's writes for an output whose tokens end at the
// given cumulative counts (ReferenceResult::tokenEnds): a 1 MiB block whenever the window reaches 2 MiB,
// then the rest.
inline std::vector<std::size_t> FlushPattern(const std::vector<std::size_t>& tokenEnds) {
    std::vector<std::size_t> writes;
    std::size_t flushed = 0, last = 0;  // an empty output still gets its one (empty) write
    for (std::size_t end : tokenEnds) {
        last = end;
        if (end - flushed >= payload::kFlushAt) {
            writes.push_back(payload::kBlockSize);
            flushed += payload::kBlockSize;
        }
    }
    writes.push_back(last - flushed);
    return writes;
}

// Runs the real decoder and says how it ended, in the reference's terms;
// `result`, when given, receives what a success returned.
inline Outcome DecodeOutcome(payload::ByteSource& source, payload::ByteSink& sink,
                             payload::DecodeResult* result = nullptr) {
    try {
        const payload::DecodeResult r = payload::DecodePayload(source, sink);
        if (result) *result = r;
        return Outcome::Ok;
    } catch (const payload::EReadError&) {
        return Outcome::ReadError;
    } catch (const payload::ECorruptData&) {
        return Outcome::Corrupt;
    }
}

}  // namespace testsupport

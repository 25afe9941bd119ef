// What both match finders share: their tables sized to the input, the hashes
// of two and three leading bytes, and how far two places agree.
#pragma once

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "payload/format.h"

namespace payload::match {

constexpr unsigned kMaxHashBits = 16;
constexpr std::size_t kRing = 2 * kMaxDistance;  // a power of two above the reach

// Tables sized to the input, up to the full sizes: a small file needs no more
// slots than it has positions (the packer's memory stays a small multiple of
// its input). Below 32 KiB byte pairs share hashed slots, and a pair may now
// and then lose its latest position to another.
inline unsigned HashBits(std::size_t size) {
    return std::clamp<unsigned>(unsigned(std::bit_width(size)), 4, kMaxHashBits);
}

// Positions in the ring of previous positions, less one: a power of two above
// the reach, or above the input when that is smaller.
inline std::size_t RingMask(std::size_t size) { return std::bit_ceil(std::clamp<std::size_t>(size, 1, kRing)) - 1; }

// Marks `n` slots empty (-1: every byte 0xFF) in one memset. Sanitizer
// builds keep a fill loop as a loop of checked stores: a fifth of the fuzz
// build's time to pack 20 KB at the fastest level.
inline void ClearSlots(std::int32_t* slots, std::size_t n) { std::memset(slots, 0xFF, n * sizeof *slots); }

// The first two and three bytes at p, hashed to `bits` bits; two bytes in 16
// bits are themselves.
inline unsigned Hash2(const std::uint8_t* p, unsigned bits) {
    const std::uint32_t v = std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8;
    return bits >= 16 ? v : (v * 2654435761u) >> (32 - bits);
}
inline unsigned Hash3(const std::uint8_t* p, unsigned bits) {
    const std::uint32_t v = std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16;
    return (v * 2654435761u) >> (32 - bits);
}

// How far a and b agree from `len` on, up to `limit`: eight bytes at a time,
// the first differing byte found from the lowest differing bit, which is the
// first byte only in little-endian order (elsewhere byte by byte).
inline unsigned MatchLength(const std::uint8_t* a, const std::uint8_t* b, unsigned len, unsigned limit) {
    if constexpr (std::endian::native == std::endian::little) {
        while (len + 8 <= limit) {
            std::uint64_t x, y;
            std::memcpy(&x, a + len, 8);
            std::memcpy(&y, b + len, 8);
            if (x != y) return len + unsigned(std::countr_zero(x ^ y) >> 3);
            len += 8;
        }
    }
    while (len < limit && a[len] == b[len]) ++len;
    return len;
}

}  // namespace payload::match

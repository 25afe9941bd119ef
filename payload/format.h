// The payload container: how SETUP.EXE carries the game executable.
//
// A 16-byte header, little-endian:
//   0   2  tag "YB" (0x59 0x42); not checked when decoding
//   2   1  0x83, not interpreted
//   3   1  0x03, not interpreted
//   4   4  packedSize   signed 32-bit: bytes of token stream after the header
//   8   4  unpackedSize signed 32-bit: bytes the decoder must produce; a
//                       negative value (0x80000000 and up) decodes to nothing
//   12  4  0, not interpreted
// then packedSize bytes of token stream, byte-oriented LZ77:
//
//   group  = flag byte, then up to eight tokens. Bits of the flag byte are used
//            from bit 7 down, one per token whatever its size: 0 = literal,
//            1 = coded token.
//   literal      one byte, copied to the output.
//   coded token  starts with a lead byte:
//     0xxxxx11            literal run: (lead >> 2) + 9 bytes follow (9..40)
//     0xxxxxyy, yy != 11  short match: distance (lead >> 2) + 1 (1..32),
//                         length (lead & 3) + 2 (2..4)
//     10xxxxxx F          middle match: distance ((lead & 0x3F) << 4) + (F >> 4) + 1
//                         (1..1024), length (F & 0x0F) + 3 (3..18)
//     11xxxxxx F G        long match: distance ((lead & 0x3F) << 8) + F + 1
//                         (1..16384), length G + 3 (3..255), except the escapes
//                         G = 0xFD: 256, 0xFE: 1024, 0xFF: 4096
//   A match copies length bytes one at a time from distance bytes back, so a
//   distance shorter than the length repeats the last distance bytes.
//
// Decoding stops between tokens once the output reaches unpackedSize; the token
// that passes it is written whole. After the eighth token of a group the next
// byte is taken as a flag byte before that test, even when it lies past the
// stream: the decoder keeps 256 zero bytes after the stream for it.
#pragma once

#include <cstddef>
#include <cstdint>

namespace payload {

inline constexpr std::size_t kHeaderSize = 16;
inline constexpr std::size_t kSpareBytes = 256;  // after the token stream, read as zero

// The decoder's output window and its flush points.
inline constexpr std::size_t kWindowSize = 0x300000;  // 3 MiB
inline constexpr std::size_t kFlushAt = 0x200000;     // flush once the window holds 2 MiB
inline constexpr std::size_t kBlockSize = 0x100000;   // ... as one 1 MiB block

// Token limits.
inline constexpr unsigned kMaxDistance = 16384;
inline constexpr unsigned kShortMaxDistance = 32;
inline constexpr unsigned kMiddleMaxDistance = 1024;
inline constexpr unsigned kRunMin = 9, kRunMax = 40;
inline constexpr unsigned kShortMinLen = 2, kShortMaxLen = 4;
inline constexpr unsigned kMiddleMinLen = 3, kMiddleMaxLen = 18;
inline constexpr unsigned kLongMinLen = 3, kLongMaxLen = 255;  // plus the escapes
inline constexpr unsigned kEscape256 = 0xFD, kEscape1024 = 0xFE, kEscape4096 = 0xFF;
inline constexpr unsigned kMaxTokenLength = 4096;

struct ContainerHeader {
    std::int32_t packedSize = 0;
    std::int32_t unpackedSize = 0;
};

inline std::int32_t LoadLE32(const std::uint8_t* p) {
    const std::uint32_t v =
        std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
    return static_cast<std::int32_t>(v);
}

inline void StoreLE32(std::uint8_t* p, std::int32_t value) {
    const auto v = static_cast<std::uint32_t>(value);
    p[0] = std::uint8_t(v);
    p[1] = std::uint8_t(v >> 8);
    p[2] = std::uint8_t(v >> 16);
    p[3] = std::uint8_t(v >> 24);
}

inline ContainerHeader ParseHeader(const std::uint8_t (&raw)[kHeaderSize]) {
    return ContainerHeader{LoadLE32(raw + 4), LoadLE32(raw + 8)};
}

// The header as the packer writes it: "YB", 0x83, 0x03, sizes, 0.
inline void WriteHeader(std::uint8_t (&raw)[kHeaderSize], const ContainerHeader& h) {
    raw[0] = 'Y';
    raw[1] = 'B';
    raw[2] = 0x83;
    raw[3] = 0x03;
    StoreLE32(raw + 4, h.packedSize);
    StoreLE32(raw + 8, h.unpackedSize);
    StoreLE32(raw + 12, 0);
}

}  // namespace payload

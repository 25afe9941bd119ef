#include "payload/decoder.h"

#include <algorithm>
#include <bit>
#include <cassert>
#include <cstring>
#include <memory>

#include "payload/format.h"

namespace payload {
namespace {

// The flag byte, left-aligned in 32 bits with a marker bit after its eighth
// bit: the count of leading zeros is the number of literals before the next
// coded token (or the group's end), and the group is spent when only the
// marker is left.
constexpr std::uint32_t kMarker = 0x00800000;
constexpr std::uint32_t kGroupSpent = 0x80000000;
constexpr std::uint32_t kCoded = 0x80000000;  // the flag bit of the next token

inline std::uint32_t Flags(std::uint8_t byte) { return std::uint32_t(byte) << 24 | kMarker; }

// Fixed-size copies that compile to a load and a store. The two may overlap
// (a match close behind what it writes), so the bytes pass through a local:
// all are read before any is written. The fast loop writes past the end of a
// token (DecoderWindowSize leaves room for it) and reads past the end of a
// token's bytes (inside the stream, or its spare bytes).
template <std::size_t N>
inline void CopyBlock(std::uint8_t* to, const std::uint8_t* from) {
    std::uint8_t bytes[N];
    std::memcpy(bytes, from, N);
    std::memcpy(to, bytes, N);
}
inline void Copy8(std::uint8_t* to, const std::uint8_t* from) { CopyBlock<8>(to, from); }
inline void Copy16(std::uint8_t* to, const std::uint8_t* from) { CopyBlock<16>(to, from); }

// The most bytes a token writes past its end: a literal run of kRunMin bytes
// written as three 16-byte copies. The window leaves room for them.
constexpr std::size_t kMaxWrittenPastToken = 3 * 16 - kRunMin;

// A match's lead byte, worked out in advance so that one formula reads all
// three kinds: distance = `distance` + (F * fScale) >> 8 and length =
// `length` + (F & fMask) + (G & gMask). fScale 0, 16 or 256 takes none, the
// high four or all eight bits of F. A long match's G of 0xFD comes out as 256
// this way; 0xFE and 0xFF, as 257 and 258, are left to the caller.
struct LeadInfo {
    std::uint16_t distance, fScale;
    std::uint8_t length, fMask, gMask;
};
struct LeadTable {
    LeadInfo entry[256];
};
// Worked out when the program starts rather than carried in it (2 KiB less in
// SETUP.EXE); nothing decodes before main.
LeadTable MakeLeadTable() {
    LeadTable t{};
    for (unsigned lead = 0; lead < 256; ++lead) {
        LeadInfo& e = t.entry[lead];
        if (lead < 0x80) {  // short (a literal run's lead never gets here)
            e = {std::uint16_t((lead >> 2) + 1), 0, std::uint8_t((lead & 3) + kShortMinLen), 0, 0};
        } else if (lead < 0xC0) {  // middle
            e = {std::uint16_t(((lead & 0x3F) << 4) + 1), 16, kMiddleMinLen, 0x0F, 0};
        } else {  // long
            e = {std::uint16_t(((lead & 0x3F) << 8) + 1), 256, kLongMinLen, 0, 0xFF};
        }
    }
    return t;
}
const LeadTable kLeads = MakeLeadTable();

inline std::size_t Escape(std::size_t length) { return length == 257 ? 1024 : kMaxTokenLength; }

// Bytes of a match token: 1, 2 or 3 by the lead's two high bits. Worked out
// rather than looked up: the next token's address waits on it.
inline std::size_t MatchSize(unsigned lead) { return 1 + (lead >> 7) + ((lead + 0x40) >> 8); }

// A match at least 16 bytes back, or shorter than its distance: 16-byte
// steps each read bytes that lie before what they write, or (a match shorter
// than its distance) its first `length` bytes do. Two steps cover all but the
// longest matches.
inline void CopyFar(std::uint8_t* out, const std::uint8_t* from, std::size_t length) {
    Copy16(out, from);
    Copy16(out + 16, from + 16);
    std::size_t written = 32;
    for (; written < length; written += 16) Copy16(out + written, from + written);
    assert(written <= length + kMaxWrittenPastToken);
}

// A match that overlaps itself, 1 to 15 bytes back: the last `distance`
// bytes repeat. Rare, and kept out of the decoding loop.
[[gnu::noinline]] void CopyNear(std::uint8_t* out, std::size_t distance, std::size_t length) {
    const std::uint8_t* from = out - distance;
    std::size_t written = 0;
    if (distance >= 8) {
        for (; written < length; written += 8) Copy8(out + written, from + written);
    } else {
        // Eight bytes one by one, then 8-byte steps from the nearest whole
        // number of periods that is at least 8 bytes back.
        for (; written < 8; ++written) out[written] = from[written];
        static constexpr std::uint8_t kPeriods8[8] = {0, 8, 8, 9, 8, 10, 12, 14};
        const std::size_t back = kPeriods8[distance];
        for (; written < length; written += 8) Copy8(out + written, out + written - back);
    }
    assert(written <= length + kMaxWrittenPastToken);
}

// Copies `length` bytes from `distance` back with the result of the format's
// one-byte-at-a-time copy.
inline void CopyMatch(std::uint8_t* out, std::size_t distance, std::size_t length) {
    if (distance >= std::min<std::size_t>(length, 16)) [[likely]] {
        CopyFar(out, out - distance, length);
    } else {
        CopyNear(out, distance, length);
    }
}

// One step of the fast loop takes at most 8 literals, a flag byte and a
// literal run (its lead byte and 40 bytes), and reads at most 16 bytes beyond.
constexpr std::size_t kFastMargin = 8 + 1 + 1 + kRunMax + 16;
static_assert(kFastMargin <= kSpareBytes);

// Where decoding stands: the next byte to read, the window's fill, the flags.
struct Cursor {
    const std::uint8_t* ip;
    std::size_t wpos;
    std::uint32_t flags;
};

// Decodes tokens while the window holds fewer than `fastStop` bytes and the
// input position is at most `fastEnd`: then every token lies before the
// stream's end, and no literals pass `fastStop` + 8. With kCheckReach, a match
// must not reach before the window's first byte; the caller leaves the check
// out once the window holds 16 KiB, the farthest reach.
template <bool kCheckReach>
void DecodeFast(Cursor& c, std::uint8_t* const win, const std::size_t fastStop, const std::uint8_t* const fastEnd) {
    const std::uint8_t* ip = c.ip;
    std::size_t wpos = c.wpos;
    std::uint32_t flags = c.flags;
    while (wpos < fastStop && ip <= fastEnd) {
        // Every byte of the step lies before stepStart + kFastMargin: inside
        // the stream, or its spare bytes.
        [[maybe_unused]] const std::uint8_t* const stepStart = ip;
        // The literals before the next coded token, up to the group's end.
        const auto literals = std::size_t(std::countl_zero(flags));
        Copy8(win + wpos, ip);
        ip += literals;
        wpos += literals;
        assert(wpos < fastStop + 8);  // no literal past fastStop + 8
        flags <<= literals;
        // A spent group takes the next byte as its flag byte, without a branch.
        const std::uint32_t spent = flags == kGroupSpent;
        flags ^= (flags ^ Flags(*ip)) & (0u - spent);
        ip += spent;
        if (!(flags & kCoded)) [[unlikely]] {
            continue;  // the fresh group starts with a literal
        }

        flags <<= 1;
        const unsigned lead = ip[0];
        if ((lead & 0x83) == 0x03) [[unlikely]] {
            const std::size_t length = (lead >> 2) + kRunMin;
            assert(ip + 1 + 3 * 16 <= stepStart + kFastMargin);
            assert(3 * 16 <= length + kMaxWrittenPastToken);
            Copy16(win + wpos, ip + 1);
            Copy16(win + wpos + 16, ip + 17);
            Copy16(win + wpos + 32, ip + 33);
            ip += 1 + length;
            wpos += length;
            continue;
        }
        const LeadInfo& t = kLeads.entry[lead];
        assert(ip + 3 <= stepStart + kFastMargin);
        const unsigned f = ip[1], g = ip[2];
        const std::size_t distance = t.distance + ((f * t.fScale) >> 8);
        std::size_t length = t.length + (f & t.fMask) + (g & t.gMask);
        if (length > 256) [[unlikely]] {
            length = Escape(length);
        }
        ip += MatchSize(lead);
        if (kCheckReach && distance > wpos) [[unlikely]] {
            throw ECorruptData();
        }
        CopyMatch(win + wpos, distance, length);
        wpos += length;
    }
    c = {ip, wpos, flags};
}

// One token, every byte it takes checked against the stream's end.
[[gnu::noinline]] void DecodeOne(Cursor& c, std::uint8_t* const win, const std::uint8_t* const end) {
    if (c.flags == kGroupSpent) c.flags = Flags(*c.ip++);  // at most the first spare byte
    if (c.ip >= end) throw ECorruptData();
    const bool coded = c.flags & kCoded;
    c.flags <<= 1;
    if (!coded) {
        win[c.wpos++] = *c.ip++;
        return;
    }
    const unsigned lead = *c.ip++;
    if ((lead & 0x83) == 0x03) {
        const std::size_t length = (lead >> 2) + kRunMin;
        if (std::size_t(end - c.ip) < length) throw ECorruptData();
        std::memcpy(win + c.wpos, c.ip, length);
        c.ip += length;
        c.wpos += length;
        return;
    }
    const std::size_t extra = MatchSize(lead) - 1;  // F, or F and G
    if (std::size_t(end - c.ip) < extra) throw ECorruptData();
    const LeadInfo& t = kLeads.entry[lead];
    const unsigned f = extra > 0 ? c.ip[0] : 0, g = extra > 1 ? c.ip[1] : 0;
    const std::size_t distance = t.distance + ((f * t.fScale) >> 8);
    std::size_t length = t.length + (f & t.fMask) + (g & t.gMask);
    if (length > 256) length = Escape(length);
    c.ip += extra;
    // The window holds at least 1 MiB after a flush, more than any distance;
    // before the first flush it is the output so far.
    if (distance > c.wpos) throw ECorruptData();
    CopyMatch(win + c.wpos, distance, length);
    c.wpos += length;
}

}  // namespace

// A window sized to the output, when that is under 3 MiB, costs a small
// container no more than it needs, and leaves room for what a token writes
// past its end.
std::size_t DecoderWindowSize(std::int32_t packedSize, std::int32_t unpackedSize) {
    constexpr std::int64_t kWriteSlack = 64;
    static_assert(kWriteSlack >= kMaxWrittenPastToken);
    static_assert(kFlushAt + kMaxTokenLength + kWriteSlack <= kWindowSize);
    // The token that reaches unpackedSize may pass it by up to 4095 bytes;
    // each token takes at least one stream byte and makes at most 4096 bytes
    // from three.
    const std::int64_t claimed = std::int64_t(std::max(unpackedSize, 0)) + kMaxTokenLength;
    const std::int64_t producible = (std::int64_t(std::max(packedSize, 0)) / 3 + 1) * kMaxTokenLength;
    return std::size_t(std::min<std::int64_t>(std::min(claimed, producible) + kWriteSlack, kWindowSize));
}

DecodeResult DecodePayload(ByteSource& source, ByteSink& destination) {
    std::uint8_t raw[kHeaderSize];
    source.ReadBuffer(raw, sizeof raw);
    const ContainerHeader header = ParseHeader(raw);
    if (header.packedSize < 0) throw ECorruptData();
    const auto packed = static_cast<std::size_t>(header.packedSize);
    if (const auto left = source.Remaining(); left && *left < packed) throw EReadError();

    std::unique_ptr<std::uint8_t[]> input(new std::uint8_t[packed + kSpareBytes]);
    std::memset(input.get() + packed, 0, kSpareBytes);
    std::unique_ptr<std::uint8_t[]> window(new std::uint8_t[DecoderWindowSize(header.packedSize, header.unpackedSize)]);
    source.ReadBuffer(input.get(), packed);

    const std::uint8_t* const end = input.get() + packed;  // token bytes must lie before this
    const std::uint8_t* const fastEnd = packed > kFastMargin ? end - kFastMargin : input.get();
    std::uint8_t* const win = window.get();
    // 64 bits: the token that passes an unpackedSize near 2^31 must not wrap.
    std::int64_t flushed = 0;

    // The first flag byte is taken before anything else, from the spare bytes
    // when packedSize is 0. Later ones are taken as their group's first token
    // is decoded (which nothing outside can tell from taking them after the
    // group before): the one after an eighth token that ends the stream is
    // the first spare byte, and no token byte may come from there.
    Cursor c{input.get(), 0, 0};
    c.flags = Flags(*c.ip++);

    for (;;) {
        const std::int64_t due = header.unpackedSize - flushed - std::int64_t(c.wpos);
        if (due <= 0) break;
        // Stop after the token that reaches the output's end or the flush point.
        const std::size_t stop = c.wpos + std::size_t(std::min<std::int64_t>(due, std::int64_t(kFlushAt - c.wpos)));
        const std::size_t fastStop = stop > 8 ? stop - 8 : 0;
        if (c.wpos >= kMaxDistance) {
            DecodeFast<false>(c, win, fastStop, fastEnd);
        } else {
            DecodeFast<true>(c, win, std::min<std::size_t>(fastStop, kMaxDistance), fastEnd);
        }
        // The last bytes before the stop, or of the stream: one token at a time.
        if (c.wpos < stop) DecodeOne(c, win, end);

        if (c.wpos >= kFlushAt) {
            destination.WriteBuffer(win, kBlockSize);
            std::memmove(win, win + kBlockSize, c.wpos - kBlockSize);
            c.wpos -= kBlockSize;
            flushed += std::int64_t(kBlockSize);
        }
    }
    destination.WriteBuffer(win, c.wpos);
    // A flag byte is taken just before its group's first token, so only the
    // first one can stand without a token (its eight bits still unshifted).
    const bool flagsWithoutToken = (c.flags & (kMarker | (kMarker - 1))) == kMarker;
    const auto streamUsed = std::uint64_t(c.ip - input.get()) - (flagsWithoutToken ? 1 : 0);
    return {header, streamUsed, std::uint64_t(flushed) + c.wpos};
}

}  // namespace payload

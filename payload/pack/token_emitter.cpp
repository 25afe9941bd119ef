#include "payload/pack/token_emitter.h"

#include <cassert>

#include "payload/format.h"

namespace payload {
namespace {

inline bool ShortReach(unsigned distance) { return distance <= kShortMaxDistance; }

// The shortest tail a single token can carry at this distance.
inline unsigned MinTail(unsigned distance) { return ShortReach(distance) ? kShortMinLen : kLongMinLen; }

// Length of the next token for a match with `left` bytes to go; 0 when no
// token can carry what is left. The largest escape that fits goes first even
// when it orphans a byte or two: one escape plus a literal beats the four or
// five tokens that would cover 1025 or 257 bytes exactly.
inline unsigned NextToken(unsigned distance, unsigned left) {
    for (unsigned escape : {4096u, 1024u, 256u}) {
        if (left >= escape) return escape;
    }
    return left >= MinTail(distance) ? left : 0;
}

// Bits of one token of the given length: the cheapest kind that carries it.
inline unsigned TokenBits(unsigned distance, unsigned length) {
    if (ShortReach(distance) && length <= kShortMaxLen) return 9;
    if (distance <= kMiddleMaxDistance && length >= kMiddleMinLen && length <= kMiddleMaxLen) return 17;
    return 25;
}

}  // namespace

MatchPrice PriceMatch(unsigned distance, unsigned length) {
    assert(distance >= 1 && distance <= kMaxDistance && length <= kMaxTokenLength);
    MatchPrice price;
    while (unsigned n = NextToken(distance, length - price.consumed)) {
        price.bits += TokenBits(distance, n);
        price.consumed += n;
    }
    return price;
}

std::uint64_t PriceLiterals(std::size_t count) {
    const std::size_t runs = count / kRunMax, rest = count % kRunMax;
    std::uint64_t bits = std::uint64_t(runs) * (8 * (kRunMax + 1) + 1);
    bits += rest >= kRunMin ? 8 * (rest + 1) + 1 : kLiteralBits * rest;
    return bits;
}

void TokenEmitter::Flag(bool coded) {
    if (used_ == 8) {
        flagAt_ = out_.size();
        out_.push_back(0);
        used_ = 0;
    }
    if (coded) out_[flagAt_] = std::uint8_t(out_[flagAt_] | (0x80u >> used_));
    ++used_;
}

void TokenEmitter::Literals(const std::uint8_t* bytes, std::size_t count) {
    // A run costs one lead byte more than its literals, singles one flag bit
    // each: a run pays from 9 bytes on (a tie at 9, where the run decodes faster).
    while (count >= kRunMin) {
        const std::size_t n = count < kRunMax ? count : kRunMax;
        Flag(true);
        out_.push_back(std::uint8_t(((n - kRunMin) << 2) | 3));
        out_.insert(out_.end(), bytes, bytes + n);
        bytes += n;
        count -= n;
    }
    for (; count > 0; --count) {
        Flag(false);
        out_.push_back(*bytes++);
    }
}

void TokenEmitter::Token(unsigned distance, unsigned length) {
    Flag(true);
    const unsigned d = distance - 1;
    if (ShortReach(distance) && length <= kShortMaxLen) {
        out_.push_back(std::uint8_t((d << 2) | (length - kShortMinLen)));
    } else if (distance <= kMiddleMaxDistance && length >= kMiddleMinLen && length <= kMiddleMaxLen) {
        out_.push_back(std::uint8_t(0x80 | (d >> 4)));
        out_.push_back(std::uint8_t(((d & 15) << 4) | (length - kMiddleMinLen)));
    } else {
        const unsigned g = length == 4096   ? kEscape4096
                           : length == 1024 ? kEscape1024
                           : length == 256  ? kEscape256
                                            : length - kLongMinLen;
        out_.push_back(std::uint8_t(0xC0 | (d >> 8)));
        out_.push_back(std::uint8_t(d & 0xFF));
        out_.push_back(std::uint8_t(g));
    }
}

unsigned TokenEmitter::Match(unsigned distance, unsigned length) {
    assert(distance >= 1 && distance <= kMaxDistance && length <= kMaxTokenLength);
    unsigned done = 0;
    while (unsigned n = NextToken(distance, length - done)) {
        Token(distance, n);
        done += n;
    }
    return done;
}

}  // namespace payload

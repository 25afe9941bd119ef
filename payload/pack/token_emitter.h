// Token emission for the packer: turns "these bytes are literals" and "copy
// this many bytes from that far back" into flag bytes and tokens, and prices
// both so that a parser can compare its choices in the same unit (bits).
//
// Kept apart from match finding on purpose: any parse (greedy, lazy, optimal)
// drives the same emitter and the same prices.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace payload {

// Every token costs one flag bit on top of its bytes.
inline constexpr unsigned kLiteralBits = 9;

struct MatchPrice {
    unsigned consumed = 0;  // bytes the tokens cover: may be 1 or 2 short of the length asked
    unsigned bits = 0;      // flag bits and token bytes
};

// How a match of `length` (at most kMaxTokenLength) at `distance` is spent as
// tokens: the largest escape (4096/1024/256) while one fits, then one token of
// 2..255.
// A tail that no token can carry (1 byte; 2 bytes beyond short-match reach) is
// left uncovered and `consumed` says so: the parser codes it otherwise.
MatchPrice PriceMatch(unsigned distance, unsigned length);

// Bits to code `count` literal bytes: single literals and runs of 9..40.
std::uint64_t PriceLiterals(std::size_t count);

class TokenEmitter {
public:
    // Appends the token stream to `out`.
    explicit TokenEmitter(std::vector<std::uint8_t>& out) : out_(out) {}

    // A stretch of literal bytes: runs of 40 while they last, then one run of
    // the rest when it is 9 or more, else single literals.
    void Literals(const std::uint8_t* bytes, std::size_t count);

    // Tokens for a match as PriceMatch spends it; returns the bytes covered.
    unsigned Match(unsigned distance, unsigned length);

private:
    void Flag(bool coded);
    void Token(unsigned distance, unsigned length);

    std::vector<std::uint8_t>& out_;
    std::size_t flagAt_ = 0;
    unsigned used_ = 8;  // tokens under the current flag byte; 8 = take a new one
};

}  // namespace payload

// The optimal parse: the cheapest sequence of tokens for the input, found as
// a shortest path over positions, where every token is an edge priced in bits
// exactly as it is written (its bytes and its flag bit): a literal 9, a
// literal run of n bytes 8n + 9, a match 9, 17 or 25 by its reach and length.
// Ties go to the path with fewer tokens, which decodes faster.
//
// The path is exact up to three cut-offs: a match of niceLength or more is
// taken as soon as it is seen (the positions it covers are not weighed), no
// token crosses the end of a block of kOptimalBlock positions, and the match
// finder's depth guard.
#pragma once

#include <cstddef>
#include <cstdint>

#include "payload/pack/token_emitter.h"

namespace payload {

inline constexpr std::size_t kOptimalBlock = std::size_t(1) << 20;

struct OptimalParams {
    unsigned niceLength;  // a match this long is taken as soon as it is seen
    unsigned maxDepth;    // tree nodes visited per position at most
};

void ParseOptimal(const std::uint8_t* data, std::size_t size, const OptimalParams& params, TokenEmitter& emitter);

}  // namespace payload

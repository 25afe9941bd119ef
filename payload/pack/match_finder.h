// Match finding for the packer: hash chains over the last 16 KiB (the
// farthest a match may reach), plus a table of the latest position of every
// byte pair for the two-byte matches that only the short token can carry.
//
// The finder knows nothing of tokens or prices: it reports, for one position,
// the candidates that each reach farther than all nearer ones, and the parser
// decides what they are worth.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace payload {

struct MatchCandidate {
    unsigned distance = 0;
    unsigned length = 0;
};

class MatchFinder {
public:
    // `maxChain`: candidates examined per position; `niceLength`: stop the
    // search at a match this long. Lengths are capped at 4096, the longest token.
    MatchFinder(const std::uint8_t* data, std::size_t size, unsigned maxChain, unsigned niceLength);

    // Candidates at `pos`, nearest first, each strictly longer than the one
    // before it (so a farther one is listed only if it reaches farther).
    // Positions must be asked in increasing order; every position before
    // `pos` is entered into the chains first, and `pos` itself after.
    const std::vector<MatchCandidate>& Find(std::size_t pos);

    // Enters every position before `pos` into the chains without searching.
    void SkipTo(std::size_t pos);

private:
    void Insert(std::size_t pos);

    const std::uint8_t* data_;
    std::size_t size_;
    unsigned maxChain_, niceLength_;
    unsigned hashBits_;
    std::size_t ringMask_;                      // positions in the ring: a power of two above the reach
    std::size_t inserted_ = 0;                  // positions below this are in the chains
    std::unique_ptr<std::int32_t[]> head_;      // hash of 3 bytes -> latest position, -1 none
    std::unique_ptr<std::int32_t[]> prev_;      // position (mod ring) -> previous with the same hash
    std::unique_ptr<std::int32_t[]> lastPair_;  // byte pair (or its hash) -> latest position
    std::vector<MatchCandidate> found_;
};

}  // namespace payload

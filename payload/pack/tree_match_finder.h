// Match finding for the optimal parse: binary trees over the last 16 KiB (the
// farthest a match may reach), one per hash of three leading bytes, as in the
// classic "bt" finders, and the latest position of each byte pair's hash for
// two-byte matches. Each tree is ordered by the bytes that follow a position
// and keeps newer positions above older ones, so the path that inserts a
// position passes, for every length, the nearest earlier position that
// matches it that far: the finder sees every useful match, not just those a
// chain limit lets it reach.
//
// The format prices a match by how far it reaches back, not by the exact
// distance: 9 bits up to 32 bytes back (lengths 2..4), 17 bits up to 1024
// (lengths 3..18), 25 bits up to 16384. So the finder reports, for one
// position, the longest match within each of those three reaches.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace payload {

struct ReachMatch {
    unsigned length = 0;  // 0: none
    unsigned distance = 0;
};

struct ReachMatches {
    ReachMatch near;    // distance <= 32, length 2 or more
    ReachMatch middle;  // distance <= 1024, length 3 or more (no token takes two bytes there)
    ReachMatch far;     // distance <= 16384, length 3 or more
};

class TreeMatchFinder {
public:
    // `niceLength`: the search stops at a match this long (at most 4096, the
    // longest token); `maxDepth`: nodes visited per position at most, a guard
    // against pathological inputs.
    TreeMatchFinder(const std::uint8_t* data, std::size_t size, unsigned niceLength, unsigned maxDepth);

    // Every position is passed exactly once, in increasing order, to Find or
    // Skip: both enter it into its tree. Lengths reach niceLength at most, and
    // never past the end of the data.
    ReachMatches Find(std::size_t pos);
    void Skip(std::size_t pos);

private:
    template <bool kReport>
    void Walk(std::size_t pos, ReachMatches* out);

    const std::uint8_t* data_;
    std::size_t size_;
    unsigned niceLength_, maxDepth_;
    unsigned hashBits_;
    std::size_t ringMask_;                      // positions in the ring: a power of two above the reach
    std::unique_ptr<std::int32_t[]> head_;      // hash of 3 bytes -> the root: latest position, -1 none
    std::unique_ptr<std::int32_t[]> son_;       // position (mod ring) -> smaller child, larger child
    std::unique_ptr<std::int32_t[]> lastPair_;  // hash of 2 bytes -> latest position, -1 none
};

}  // namespace payload

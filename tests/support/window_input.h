// The round-trip fuzz target's input grown across the packer's whole window.
// The fuzzer's inputs stay short (their packing cost grows fast with their
// structure), so alone they never place a match farther back than their own
// length; grown, every run packs matches up to the farthest distance a token
// carries, and copies from just out of its reach.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "payload/format.h"
#include "payload/pack/encoder.h"

namespace testsupport {

// A hash of the input (FNV-1a): what the growing, and anything else a fuzz
// run derives from its input, draws on, so that it reproduces everywhere.
inline std::uint64_t InputSeed(const std::uint8_t* data, std::size_t size) {
    std::uint64_t h = 0xcbf29ce484222325u ^ size;
    for (std::size_t i = 0; i < size; ++i) h = (h ^ data[i]) * 0x100000001b3u;
    return h;
}

// The input, then 16.1 to 17.1 KiB more (up to 18.6 KB in all for the
// fuzzer's inputs of up to 1100 bytes): mostly copies of earlier parts, of
// the input above all, now and then with a byte changed, between short
// stretches of incompressible filler; copied from near and far, from exactly
// kMaxDistance back and from one byte farther. Among them always: filler
// that only a match of exactly kMaxDistance reaches, and filler copied from
// one byte farther back, which no match may reach. Long copies keep the
// packing cheap: the packer searches little inside a match.
inline std::vector<std::uint8_t> GrowAcrossWindow(const std::uint8_t* data, std::size_t size) {
    constexpr std::size_t kFar = payload::kMaxDistance;
    std::uint64_t state = InputSeed(data, size);
    auto next = [&state]() {  // SplitMix64
        std::uint64_t z = (state += 0x9e3779b97f4a7c15u);
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9u;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebu;
        return z ^ (z >> 31);
    };
    auto below = [&next](std::size_t n) { return std::size_t(next() % n); };

    std::vector<std::uint8_t> out(data, data + size);
    out.reserve(size + kFar + 4096);
    auto filler = [&](std::size_t n) {
        std::uint64_t word = 0;
        for (std::size_t k = 0; k < n; ++k) {
            if (k % 8 == 0) word = next();
            out.push_back(std::uint8_t(word >> (k % 8 * 8)));
        }
    };
    // Byte by byte, so that a copy nearer than its length repeats itself.
    auto copy = [&](std::size_t distance, std::size_t length, bool mayChange) {
        const std::size_t at = out.size();
        for (std::size_t k = 0; k < length; ++k) out.push_back(out[out.size() - distance]);
        if (mayChange && below(4) == 0) out[at + 1 + below(length - 2)] ^= std::uint8_t(1 + below(255));
    };
    // The filler that the window's two edges copy: no other copy takes it,
    // so that nothing nearer matches it.
    const std::size_t unique = out.size();
    constexpr std::size_t kReserved = 96;

    // Stretches up to `end`, the last one cut to fit.
    auto stretches = [&](std::size_t end) {
        while (out.size() < end) {
            const std::size_t pick = below(8);
            std::size_t distance = 0, length = 64 + below(512);
            if (pick == 0) distance = kFar;
            if (pick == 1) distance = kFar + 1;
            if (pick == 2) distance = kFar / 2 + 1 + below(kFar / 2);
            if (pick == 3) distance = 1 + below(kFar);
            if ((pick == 4 || pick == 5) && size > 0) {  // a part of the input, from anywhere in it
                distance = out.size() - below(size);
                length = 64 + below(1024);
            }
            if (distance > out.size()) distance = 0;
            if (distance > 0) {
                const std::size_t from = out.size() - distance;
                if (from < unique) length = std::min(length, unique - from);
                if (from >= unique && from < unique + kReserved) distance = 0;
            }
            length = std::min(length, end - out.size());
            if (distance > 0 && length >= 3) {
                copy(distance, length, length > 8);
            } else {
                filler(std::min(end - out.size(), 16 + below(64)));
            }
        }
    };

    // The reserved filler first, then stretches up to where it lies exactly
    // kMaxDistance back: the farthest match. Just after, a copy of later
    // reserved bytes from one byte farther back than a match reaches.
    filler(kReserved);
    stretches(unique + kFar);
    copy(kFar, 32, false);
    filler(8);
    copy(kFar + 1, 32, false);
    stretches(out.size() + 64 + below(1024));
    return out;
}

// The level the round-trip fuzz target packs the grown input at, picked by
// the input: each of the hash chains' levels, or the first of the trees'.
// Levels 8 and 9 search the same trees deeper, at about two and ten times
// the cost of level 7 on a grown input; the input as it is keeps level 9.
inline int GrownLevel(const std::uint8_t* data, std::size_t size) {
    constexpr int kLevels = payload::kFirstOptimalLevel - payload::kMinLevel + 1;
    return payload::kMinLevel + int(InputSeed(data, size) % kLevels);
}

}  // namespace testsupport

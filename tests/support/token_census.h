// Counts the token kinds of a container by reading its stream, independently
// of the packer, so that a test can see which kinds the packer really uses.
#pragma once

#include <algorithm>
#include <cstdint>
#include <stdexcept>
#include <vector>

#include "payload/format.h"

namespace testsupport {

struct TokenCensus {
    std::size_t literals = 0, runs = 0, shorts = 0, middles = 0, longs = 0;  // longs: G < 0xFD
    std::size_t escape256 = 0, escape1024 = 0, escape4096 = 0;
    std::size_t runBytes = 0;
    std::size_t minRun = 0, maxRun = 0;
    std::size_t maxDistance = 0;       // of any match
    std::size_t beyondHalfWindow = 0;  // matches from more than kMaxDistance / 2 back
    std::size_t atMaxDistance = 0;     // matches from exactly kMaxDistance back
    std::size_t Tokens() const {
        return literals + runs + shorts + middles + longs + escape256 + escape1024 + escape4096;
    }
};

// Walks the tokens of a well-formed container until unpackedSize bytes are
// covered; throws std::runtime_error when the stream is not well-formed.
inline TokenCensus CountTokens(const std::vector<std::uint8_t>& container) {
    if (container.size() < payload::kHeaderSize) throw std::runtime_error("short header");
    const std::int64_t packed = payload::LoadLE32(container.data() + 4);
    const std::int64_t unpacked = payload::LoadLE32(container.data() + 8);
    if (packed < 0 || std::int64_t(container.size()) != std::int64_t(payload::kHeaderSize) + packed) {
        throw std::runtime_error("packedSize disagrees with the container");
    }
    const std::uint8_t* s = container.data() + payload::kHeaderSize;
    std::int64_t i = 0, produced = 0;
    auto next = [&]() -> unsigned {
        if (i >= packed) throw std::runtime_error("token past the stream");
        return s[i++];
    };
    TokenCensus c;
    auto match = [&c](std::size_t distance) {
        c.maxDistance = std::max(c.maxDistance, distance);
        c.beyondHalfWindow += distance > payload::kMaxDistance / 2;
        c.atMaxDistance += distance == payload::kMaxDistance;
    };
    unsigned flags = 0, used = 8;
    while (produced < unpacked) {
        if (used == 8) {
            flags = next();
            used = 0;
        }
        const bool coded = flags & (0x80u >> used++);
        if (!coded) {
            next();
            ++c.literals;
            produced += 1;
            continue;
        }
        const unsigned lead = next();
        if (!(lead & 0x80) && (lead & 3) == 3) {
            const std::size_t n = (lead >> 2) + 9;
            for (std::size_t k = 0; k < n; ++k) next();
            c.minRun = c.runs == 0 ? n : std::min(c.minRun, n);
            c.maxRun = std::max(c.maxRun, n);
            ++c.runs;
            c.runBytes += n;
            produced += std::int64_t(n);
        } else if (!(lead & 0x80)) {
            ++c.shorts;
            match((lead >> 2) + 1);
            produced += (lead & 3) + 2;
        } else if (!(lead & 0x40)) {
            const unsigned f = next();
            match(((lead & 0x3F) << 4) + (f >> 4) + 1);
            produced += (f & 15) + 3;
            ++c.middles;
        } else {
            match(((lead & 0x3F) << 8) + next() + 1);
            const unsigned g = next();
            if (g == 0xFF)
                ++c.escape4096, produced += 4096;
            else if (g == 0xFE)
                ++c.escape1024, produced += 1024;
            else if (g == 0xFD)
                ++c.escape256, produced += 256;
            else
                ++c.longs, produced += g + 3;
        }
    }
    if (produced != unpacked) throw std::runtime_error("last token passes unpackedSize");
    // A flag byte after an eighth final token may lie past the stream; any
    // other byte left over means the stream is longer than its tokens.
    if (i != packed) throw std::runtime_error("bytes after the last token");
    return c;
}

}  // namespace testsupport

// The optimal parse and its match finder against brute force: the finder
// reports the longest match within each reach at every position, the parse
// costs exactly as many bits as the cheapest token stream there is, and the
// default level never packs larger than the lazy levels.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>

#include "payload/decoder.h"
#include "payload/format.h"
#include "payload/memory_stream.h"
#include "payload/pack/encoder.h"
#include "payload/pack/optimal_parser.h"
#include "payload/pack/token_emitter.h"
#include "payload/pack/tree_match_finder.h"
#include "tests/support/sample_data.h"
#include "tests/support/token_census.h"

namespace {

using namespace testsupport;

constexpr unsigned kReach[3] = {payload::kShortMaxDistance, payload::kMiddleMaxDistance, payload::kMaxDistance};

// Longest match at `pos` within each reach (near, middle, far), by trying
// every distance; lengths up to `cap`.
std::array<unsigned, 3> LongestByReach(const Bytes& d, std::size_t pos, unsigned cap) {
    std::array<unsigned, 3> best{};
    const auto limit = unsigned(std::min<std::size_t>(cap, d.size() - pos));
    for (std::size_t dist = 1; dist <= std::min<std::size_t>(pos, payload::kMaxDistance); ++dist) {
        unsigned n = 0;
        while (n < limit && d[pos + n] == d[pos - dist + n]) ++n;
        for (int r = 0; r < 3; ++r) {
            if (dist <= kReach[r]) best[r] = std::max(best[r], n);
        }
    }
    return best;
}

// Small inputs of every character: repeats near and far, long and short,
// runs of one byte, and stretches with nothing to match.
std::vector<std::pair<std::string, Bytes>> SmallInputs() {
    return {
        {"text", TextBytes(5000, 1)},
        {"periodic 3", Periodic(3, 3000, 2)},
        {"periodic 33", Periodic(33, 4000, 3)},
        {"periodic 1030", Periodic(1030, 5000, 4)},
        {"zeros then random then text", Concat({Zeros(700), RandomBytes(900, 5), TextBytes(3000, 6)})},
        {"random with a copy", Concat({RandomBytes(2000, 7), TextBytes(500, 8), RandomBytes(1000, 7)})},
    };
}

TEST(TreeMatchFinder, FindsTheLongestMatchInEachReach) {
    constexpr unsigned kNice = 300;
    for (const auto& [name, data] : SmallInputs()) {
        SCOPED_TRACE(name);
        payload::TreeMatchFinder finder(data.data(), data.size(), kNice, 1u << 20);
        for (std::size_t pos = 0; pos < data.size(); ++pos) {
            const payload::ReachMatches m = finder.Find(pos);
            const std::array<unsigned, 3> want = LongestByReach(data, pos, kNice);
            const payload::ReachMatch got[3] = {m.near, m.middle, m.far};
            for (int r = 0; r < 3; ++r) {
                SCOPED_TRACE("position " + std::to_string(pos) + ", reach " + std::to_string(kReach[r]));
                // Two bytes are a match only within the short reach.
                const unsigned shortest = r == 0 ? 2 : 3;
                ASSERT_EQ(got[r].length, want[r] >= shortest ? want[r] : 0);
                if (got[r].length == 0) continue;
                ASSERT_GE(got[r].distance, 1u);
                ASSERT_LE(got[r].distance, kReach[r]);
                ASSERT_TRUE(std::equal(data.begin() + std::ptrdiff_t(pos),
                                       data.begin() + std::ptrdiff_t(pos + got[r].length),
                                       data.begin() + std::ptrdiff_t(pos - got[r].distance)));
            }
        }
    }
}

// The farthest reach exactly: a block repeated 16384 bytes later is found,
// one repeated 16385 bytes later is not.
TEST(TreeMatchFinder, ReachesExactly16384Back) {
    for (const std::size_t gap : {std::size_t(16384), std::size_t(16385)}) {
        const Bytes block = RandomBytes(200, 9);
        Bytes data = Concat({block, RandomBytes(gap - block.size(), 10), block});
        payload::TreeMatchFinder finder(data.data(), data.size(), 128, 1u << 20);
        payload::ReachMatches m;
        for (std::size_t pos = 0; pos <= gap; ++pos) m = finder.Find(pos);
        if (gap <= payload::kMaxDistance) {
            EXPECT_EQ(m.far.length, 128u);
            EXPECT_EQ(m.far.distance, gap);
        } else {
            EXPECT_LT(m.far.length, 8u);  // a chance match of a few bytes at most
        }
    }
}

Bytes ContainerOf(const Bytes& stream, std::size_t unpacked) {
    std::uint8_t header[payload::kHeaderSize];
    payload::WriteHeader(header, {std::int32_t(stream.size()), std::int32_t(unpacked)});
    return Concat({Bytes(header, header + sizeof header), stream});
}

// Bits of a token stream as the parse prices it: 8 per byte that is not a
// flag byte, and one flag bit per token.
std::uint64_t StreamBits(const Bytes& stream, std::size_t unpacked) {
    const std::size_t tokens = CountTokens(ContainerOf(stream, unpacked)).Tokens();
    return 8 * (stream.size() - (tokens + 7) / 8) + tokens;
}

// The cheapest token stream for `data`, in bits, found by trying every token
// at every position.
std::uint64_t CheapestBits(const Bytes& data) {
    std::vector<std::uint64_t> cost(data.size() + 1, UINT64_MAX);
    cost[0] = 0;
    for (std::size_t i = 0; i < data.size(); ++i) {
        const std::uint64_t c = cost[i];
        auto offer = [&](std::size_t length, std::uint64_t bits) {
            if (i + length <= data.size()) cost[i + length] = std::min(cost[i + length], c + bits);
        };
        offer(1, 9);
        for (unsigned n = 9; n <= 40; ++n) offer(n, 8 * n + 9);
        const std::array<unsigned, 3> longest = LongestByReach(data, i, 4096);
        for (unsigned n = 2; n <= std::min(4u, longest[0]); ++n) offer(n, 9);
        for (unsigned n = 3; n <= std::min(18u, longest[1]); ++n) offer(n, 17);
        for (unsigned n = 3; n <= std::min(255u, longest[2]); ++n) offer(n, 25);
        for (unsigned n : {256u, 1024u, 4096u}) {
            if (longest[2] >= n) offer(n, 25);
        }
    }
    return cost.back();
}

TEST(ParseOptimal, CostsAsFewBitsAsTheCheapestStream) {
    for (const auto& [name, data] : SmallInputs()) {
        SCOPED_TRACE(name);
        Bytes stream;
        payload::TokenEmitter emitter(stream);
        // Searched in full: nothing cut short by the depth guard or a match
        // taken whole (the inputs repeat nothing 4096 bytes long).
        payload::ParseOptimal(data.data(), data.size(), {payload::kMaxTokenLength, 1u << 20}, emitter);
        EXPECT_EQ(StreamBits(stream, data.size()), CheapestBits(data));
        const Bytes container = ContainerOf(stream, data.size());
        payload::MemorySource in(container);
        payload::VectorSink out;
        payload::DecodePayload(in, out);
        EXPECT_TRUE(out.bytes == data);
    }
}

// Larger samples: the default level (the optimal parse, with its cut-offs)
// against every level of the lazy parse.
TEST(ParseOptimal, DefaultLevelNeverLargerThanTheLazyLevels) {
    std::vector<std::pair<std::string, Bytes>> samples = {
        {"text", TextBytes(300000, 11)},
        {"random", RandomBytes(50000, 12)},
        {"zeros", Zeros(100000)},
        {"mixed", Concat({TextBytes(40000, 13), RandomBytes(5000, 14), Periodic(700, 20000, 15), Zeros(9000)})},
    };
    for (const auto& path : RealExecutables(2, 2 * 1024 * 1024)) samples.emplace_back(path.string(), ReadFile(path));
    for (const auto& [name, data] : samples) {
        SCOPED_TRACE(name);
        const std::size_t optimal = payload::EncodePayload(data.data(), data.size()).size();
        for (int level = payload::kMinLevel; level < payload::kFirstOptimalLevel; ++level) {
            const std::size_t other = payload::EncodePayload(data.data(), data.size(), {level}).size();
            if (other < optimal) ADD_FAILURE() << "level " << level << ": " << other << " < " << optimal;
        }
    }
}

}  // namespace

// Random containers for checking DecodePayload against the reference decoder:
// token streams that use every kind at its size edges, distances short enough
// for copies to overlap themselves, and corrupt variants of them (truncated,
// bytes changed, matches reaching before the first byte, sizes that disagree
// with the stream).
#pragma once

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "payload/format.h"
#include "tests/support/token_writer.h"

namespace testsupport {

class RandomTokens {
public:
    explicit RandomTokens(unsigned seed) : rng_(seed) {}

    // A well-formed stream of at least `output` bytes (its last token may end
    // past it).
    TokenWriter Stream(std::size_t output) {
        TokenWriter w;
        // Some groups of literals only, some of matches only: the flag bytes
        // take every shape.
        while (w.Produced() < output) {
            const unsigned pick = Below(100);
            if (w.Produced() == 0 || pick < 30) {
                for (unsigned n = 1 + Below(Below(4) == 0 ? 12 : 3); n > 0; --n) w.Literal(Byte());
            } else if (pick < 35) {
                w.Run(Bytes(kRunMin + Below(kRunMax - kRunMin + 1)));
            } else if (pick < 55) {
                const unsigned d = Distance(std::min<std::size_t>(w.Produced(), kShortMaxDistance));
                w.Short(d, kShortMinLen + Below(3));
            } else if (pick < 75) {
                const unsigned d = Distance(std::min<std::size_t>(w.Produced(), kMiddleMaxDistance));
                w.Middle(d, Edge({3, 4, 15, 16, 17, 18}, 3, 18));
            } else {
                const unsigned d = Distance(std::min<std::size_t>(w.Produced(), kMaxDistance));
                w.Long(d, Edge({3, 15, 16, 17, 31, 32, 33, 254, 255, 256, 1024, 4096}, 3, 255));
            }
        }
        return w;
    }

    // The container of a stream, or one of its corrupt or odd variants, by
    // `variant` (0: the container as it is). Sets `what` to a description.
    std::vector<std::uint8_t> Variant(const TokenWriter& w, unsigned variant, std::string& what) {
        const auto produced = std::int32_t(w.Produced());
        std::vector<std::uint8_t> c = w.Container();
        switch (variant % 7) {
            case 0: what = "as made"; break;
            case 1: {  // the last token passes unpackedSize, or stops far short of the stream
                const auto unpacked = std::int32_t(Below(unsigned(produced) + 1));
                payload::StoreLE32(c.data() + 8, unpacked);
                what = "unpackedSize " + std::to_string(unpacked);
                break;
            }
            case 2: {  // more output due than the stream holds
                payload::StoreLE32(c.data() + 8, produced + 1 + std::int32_t(Below(50)));
                what = "unpackedSize past the stream";
                break;
            }
            case 3: {  // the stream cut short, packedSize to match
                const std::size_t stream = c.size() - payload::kHeaderSize;
                const std::size_t cut = 1 + Below(unsigned(std::min<std::size_t>(stream, 80)));
                c.resize(c.size() - std::min(cut, stream));
                payload::StoreLE32(c.data() + 4, std::int32_t(c.size() - payload::kHeaderSize));
                what = "stream cut by " + std::to_string(cut);
                break;
            }
            case 4: {  // a few bytes of the stream changed
                const std::size_t stream = c.size() - payload::kHeaderSize;
                for (unsigned n = 1 + Below(4); n > 0 && stream > 0; --n) {
                    c[payload::kHeaderSize + Below(unsigned(stream))] = Byte();
                }
                what = "bytes changed";
                break;
            }
            case 5: {  // a match one byte farther back than the output so far, amid other tokens
                TokenWriter bad = Stream(Below(kMaxDistance));
                const std::size_t reach = bad.Produced() + 1;
                if (reach <= kMaxDistance) bad.Long(unsigned(reach), 3 + Below(30));
                for (unsigned n = 0; n < 8; ++n) bad.Run(Bytes(kRunMax));
                c = bad.Container();
                what = "match before the first byte, after " + std::to_string(reach - 1);
                break;
            }
            default: {  // bytes after the last token, and a source shorter than packedSize
                TokenWriter more = w;
                more.Raw(Bytes(1 + Below(20)));
                c = more.Container(produced);
                if (Below(2)) {
                    c.resize(c.size() - 1);
                    what = "source one byte short";
                } else {
                    what = "trailing bytes";
                }
                break;
            }
        }
        return c;
    }

    unsigned Below(unsigned n) { return unsigned(rng_() % n); }

private:
    static constexpr unsigned kRunMin = payload::kRunMin, kRunMax = payload::kRunMax;
    static constexpr unsigned kShortMinLen = payload::kShortMinLen;
    static constexpr std::size_t kShortMaxDistance = payload::kShortMaxDistance;
    static constexpr std::size_t kMiddleMaxDistance = payload::kMiddleMaxDistance;
    static constexpr std::size_t kMaxDistance = payload::kMaxDistance;

    std::uint8_t Byte() { return std::uint8_t(rng_()); }
    std::vector<std::uint8_t> Bytes(std::size_t n) {
        std::vector<std::uint8_t> b(n);
        for (auto& x : b) x = Byte();
        return b;
    }
    // 1..limit, often 1..16 (copies that overlap themselves) or the limit itself.
    unsigned Distance(std::size_t limit) {
        const auto l = unsigned(limit);
        switch (Below(4)) {
            case 0: return 1 + Below(std::min(l, 16u));
            case 1: return l;
            default: return 1 + Below(l);
        }
    }
    // Often one of the edges, else anything in lo..hi.
    unsigned Edge(std::initializer_list<unsigned> edges, unsigned lo, unsigned hi) {
        if (Below(2)) return *(edges.begin() + Below(unsigned(edges.size())));
        return lo + Below(hi - lo + 1);
    }

    std::mt19937 rng_;
};

}  // namespace testsupport

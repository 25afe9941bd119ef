#include "payload/pack/encoder.h"

#include <algorithm>
#include <string>

#include "payload/format.h"
#include "payload/pack/match_finder.h"
#include "payload/pack/optimal_parser.h"
#include "payload/pack/token_emitter.h"

namespace payload {
namespace {

// Levels 1 to 6 parse greedily or lazily over hash chains; from 7 on, the
// optimal parse over binary trees searches deeper at each level.
struct LevelParams {
    unsigned maxChain;    // hash chains: candidates per position; trees: nodes per position
    unsigned niceLength;  // a match this long is taken without looking further
    bool lazy;
    bool optimal;
};

constexpr LevelParams kLevels[kMaxLevel] = {
    {4, 16, false, false}, {8, 32, false, false},  {16, 32, true, false},
    {32, 64, true, false}, {64, 128, true, false}, {128, 256, true, false},
    {16, 32, false, true}, {64, 128, false, true}, {256, 1024, false, true},
};

// A match as the lazy parser weighs it: bits saved against coding its bytes
// as literals after the `pending` literals that precede it. Inside a long
// stretch a literal costs about 8.2 bits (runs), not 9, and a short match that
// merely splits a run saves little.
struct Choice {
    unsigned distance = 0;
    unsigned length = 0;  // bytes the tokens cover
    std::int64_t gain = 0;
};

void Consider(Choice& best, std::size_t pending, unsigned distance, unsigned length) {
    const MatchPrice price = PriceMatch(distance, length);
    const auto asLiterals = std::int64_t(PriceLiterals(pending + price.consumed) - PriceLiterals(pending));
    const std::int64_t gain = asLiterals - std::int64_t(price.bits);
    if (gain > best.gain || (gain == best.gain && price.consumed > best.length)) {
        best = {distance, price.consumed, gain};
    }
}

// The most profitable way to use the candidates at one position: each at its
// full length, or cut to the longest short or middle token when that is
// cheaper per bit saved.
Choice Evaluate(MatchFinder& finder, std::size_t pos, std::size_t pending) {
    Choice best;
    for (const MatchCandidate& c : finder.Find(pos)) {
        Consider(best, pending, c.distance, c.length);
        if (c.distance <= kShortMaxDistance && c.length > kShortMaxLen) {
            Consider(best, pending, c.distance, kShortMaxLen);
        }
        if (c.distance <= kMiddleMaxDistance && c.length > kMiddleMaxLen) {
            Consider(best, pending, c.distance, kMiddleMaxLen);
        }
    }
    return best;
}

// Greedy, or lazy: a better match one byte later wins over this one.
void ParseLazy(const std::uint8_t* data, std::size_t size, const LevelParams& params, TokenEmitter& emitter) {
    MatchFinder finder(data, size, params.maxChain, params.niceLength);
    std::size_t pos = 0, literalsFrom = 0;
    Choice here = size > 0 ? Evaluate(finder, 0, 0) : Choice{};
    while (pos < size) {
        if (here.gain <= 0) {
            if (++pos < size) here = Evaluate(finder, pos, pos - literalsFrom);
            continue;
        }
        while (params.lazy && here.length < params.niceLength && pos + 1 < size) {
            const Choice next = Evaluate(finder, pos + 1, pos + 1 - literalsFrom);
            if (next.gain <= here.gain) break;
            ++pos;
            here = next;
        }
        emitter.Literals(data + literalsFrom, pos - literalsFrom);
        pos += emitter.Match(here.distance, here.length);
        literalsFrom = pos;
        if (pos < size) here = Evaluate(finder, pos, 0);
    }
    emitter.Literals(data + literalsFrom, size - literalsFrom);
}

std::string TooLarge(const char* what, std::uint64_t size, std::int64_t limit) {
    return std::string(what) + " of " + std::to_string(size) + " bytes is too large: a container holds at most " +
           std::to_string(limit);
}

}  // namespace

std::vector<std::uint8_t> EncodePayload(const std::uint8_t* data, std::size_t size, const EncodeOptions& options) {
    if (options.level < kMinLevel || options.level > kMaxLevel) {
        throw base::Exception("compression level must be " + std::to_string(kMinLevel) + " to " +
                              std::to_string(kMaxLevel));
    }
    const std::int64_t limit = std::min<std::int64_t>(options.sizeLimit, INT32_MAX);
    if (std::uint64_t(size) > std::uint64_t(limit)) throw ETooLarge(TooLarge("input", size, limit));
    const LevelParams& params = kLevels[options.level - 1];
    static_assert(!kLevels[kFirstOptimalLevel - 2].optimal && kLevels[kFirstOptimalLevel - 1].optimal);

    std::vector<std::uint8_t> out(kHeaderSize);
    out.reserve(kHeaderSize + size + size / 32 + 64);  // incompressible data grows by about 1/36
    TokenEmitter emitter(out);
    if (params.optimal) {
        ParseOptimal(data, size, {params.niceLength, params.maxChain}, emitter);
    } else {
        ParseLazy(data, size, params, emitter);
    }

    const std::size_t packed = out.size() - kHeaderSize;
    if (std::uint64_t(packed) > std::uint64_t(limit)) {
        throw ETooLarge(TooLarge("packed stream", packed, limit));
    }
    std::uint8_t header[kHeaderSize];
    WriteHeader(header, {std::int32_t(packed), std::int32_t(size)});
    std::copy(header, header + kHeaderSize, out.begin());
    return out;
}

}  // namespace payload

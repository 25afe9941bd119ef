#include "payload/optimal_parser.h"

#include <algorithm>
#include <cassert>
#include <vector>

#include "payload/format.h"
#include "payload/tree_match_finder.h"

namespace payload {
namespace {

// A path's price: bits above, tokens in the low 24 bits (a block holds fewer
// than 2^24 tokens), so that comparing two prices compares bits first and
// the token count only between equal bits.
using Cost = std::uint64_t;
constexpr unsigned kTokenShift = 24;
static_assert(kOptimalBlock < (std::size_t(1) << kTokenShift));
constexpr Cost kUnreached = ~Cost(0);

constexpr Cost Token(unsigned bits) { return (Cost(bits) << kTokenShift) + 1; }

constexpr Cost kLiteral = Token(kLiteralBits);
constexpr Cost kNear = Token(9), kMiddle = Token(17), kFar = Token(25);
constexpr Cost RunPrice(unsigned n) { return Token(8 * n + 9); }

// The last token of the cheapest path to a position: `length` bytes, copied
// from `distance` back, or literals when `distance` is 0.
struct Step {
    std::uint16_t length = 0;
    std::uint16_t distance = 0;
};
static_assert(kMaxTokenLength <= UINT16_MAX && kMaxDistance <= UINT16_MAX);

class Parser {
public:
    Parser(const std::uint8_t* data, std::size_t size, const OptimalParams& params, TokenEmitter& emitter)
        : data_(data),
          size_(size),
          nice_(std::clamp<unsigned>(params.niceLength, 3, kMaxTokenLength)),
          finder_(data, size, nice_, params.maxDepth),
          emitter_(emitter),
          cost_(std::min(size, kOptimalBlock) + 1),
          step_(std::min(size, kOptimalBlock) + 1) {}

    void Run() {
        std::size_t pos = 0;
        while (pos < size_) pos = Block(pos);
    }

private:
    // The cheapest path from `start` to the end of its block, or to a match
    // of niceLength that ends the block early; returns where the next block
    // starts.
    std::size_t Block(std::size_t start) {
        const std::size_t end = std::min(size_, start + kOptimalBlock);
        std::fill(cost_.begin() + 1, cost_.begin() + std::ptrdiff_t(end - start + 1), kUnreached);
        cost_[0] = 0;
        for (std::size_t i = start; i < end; ++i) {
            const ReachMatches m = finder_.Find(i);
            if (m.far.length >= nice_) {
                EmitPath(start, i);
                return TakeLongMatch(i, m.far);
            }
            Relax(i - start, unsigned(std::min<std::size_t>(end - i, kMaxTokenLength)), m);
        }
        EmitPath(start, end);
        return end;
    }

    // Every token that may start at block offset k, and `room` bytes left in
    // the block.
    void Relax(std::size_t k, unsigned room, const ReachMatches& m) {
        const Cost here = cost_[k];
        auto offer = [&](unsigned length, Cost price, unsigned distance) {
            Cost& there = cost_[k + length];
            if (here + price < there) {
                there = here + price;
                step_[k + length] = {std::uint16_t(length), std::uint16_t(distance)};
            }
        };
        offer(1, kLiteral, 0);
        for (unsigned n = kRunMin, last = std::min(kRunMax, room); n <= last; ++n) offer(n, RunPrice(n), 0);
        for (unsigned n = kShortMinLen, last = std::min({kShortMaxLen, m.near.length, room}); n <= last; ++n) {
            offer(n, kNear, m.near.distance);
        }
        for (unsigned n = kMiddleMinLen, last = std::min({kMiddleMaxLen, m.middle.length, room}); n <= last; ++n) {
            offer(n, kMiddle, m.middle.distance);
        }
        const unsigned farLength = std::min(m.far.length, room);
        for (unsigned n = kLongMinLen, last = std::min(kLongMaxLen, farLength); n <= last; ++n) {
            offer(n, kFar, m.far.distance);
        }
        for (unsigned escape : {256u, 1024u, 4096u}) {
            if (farLength >= escape) offer(escape, kFar, m.far.distance);
        }
    }

    // Writes the cheapest path from block offset 0 (at `start`) to `stop`:
    // literal steps merge into stretches that the emitter splits into runs.
    void EmitPath(std::size_t start, std::size_t stop) {
        path_.clear();
        for (std::size_t k = stop - start; k > 0; k -= step_[k].length) path_.push_back(step_[k]);
        std::size_t at = start, literalsFrom = start;
        for (auto s = path_.rbegin(); s != path_.rend(); ++s) {
            if (s->distance == 0) {
                at += s->length;
                continue;
            }
            emitter_.Literals(data_ + literalsFrom, at - literalsFrom);
            [[maybe_unused]] const unsigned done = emitter_.Match(s->distance, s->length);
            assert(done == s->length);
            at += s->length;
            literalsFrom = at;
        }
        emitter_.Literals(data_ + literalsFrom, at - literalsFrom);
    }

    // A match of niceLength or more at `pos`, followed as far as it goes and
    // taken whole; the positions it covers enter the finder unsearched.
    std::size_t TakeLongMatch(std::size_t pos, const ReachMatch& m) {
        std::size_t length = m.length;
        const std::uint8_t* const from = data_ + pos - m.distance;
        while (pos + length < size_ && data_[pos + length] == from[length]) ++length;
        std::size_t done = 0;
        while (done < length) {
            const unsigned n = emitter_.Match(m.distance, unsigned(std::min<std::size_t>(length - done, kMaxTokenLength)));
            if (n == 0) break;  // a byte or two that no token carries: the next block codes them
            done += n;
        }
        for (std::size_t q = pos + 1; q < pos + done; ++q) finder_.Skip(q);
        return pos + done;
    }

    const std::uint8_t* data_;
    std::size_t size_;
    unsigned nice_;
    TreeMatchFinder finder_;
    TokenEmitter& emitter_;
    std::vector<Cost> cost_;  // cheapest price from the block's start to each offset
    std::vector<Step> step_;  // the last token of that path
    std::vector<Step> path_;
};

}  // namespace

void ParseOptimal(const std::uint8_t* data, std::size_t size, const OptimalParams& params, TokenEmitter& emitter) {
    if (size == 0) return;
    Parser(data, size, params, emitter).Run();
}

}  // namespace payload

#include "payload/pack/optimal_parser.h"

#include <algorithm>
#include <cassert>
#include <vector>

#include "payload/format.h"
#include "payload/pack/tree_match_finder.h"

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
        cost_[0] = 0;
        filled_ = 0;
        runHead_ = runTail_ = 0;
        for (std::size_t i = start; i < end; ++i) {
            ArriveByRun(i - start);
            const ReachMatches m = finder_.Find(i);
            if (m.far.length >= nice_) {
                EmitPath(start, i);
                return TakeLongMatch(i, m.far);
            }
            const auto room = unsigned(std::min<std::size_t>(end - i, kMaxTokenLength));
            // Offsets are marked unreached just before a token can first reach
            // them: a block that a long match ends early costs no more than
            // the ground it covered.
            const std::size_t reach = i - start + room;
            if (reach > filled_) {
                std::fill(cost_.begin() + std::ptrdiff_t(filled_ + 1), cost_.begin() + std::ptrdiff_t(reach + 1),
                          kUnreached);
                filled_ = reach;
            }
            Relax(i - start, room, m);
        }
        ArriveByRun(end - start);
        EmitPath(start, end);
        return end;
    }

    // Literal runs are priced pulling rather than pushing: a run of n bytes
    // ending at offset k costs 8n + 9 bits, so the cheapest is the start s in
    // k-40..k-9 with the least cost[s] - 8s, kept in a queue whose keys
    // increase from front to back. Called for every offset, in order, once
    // its cost is final but for runs.
    void ArriveByRun(std::size_t k) {
        if (k < kRunMin) return;
        const std::size_t newest = k - kRunMin;
        const std::int64_t key = RunKey(newest);
        while (runTail_ > runHead_ && RunKey(runs_[(runTail_ - 1) % kRunQueue]) >= key) --runTail_;
        runs_[runTail_++ % kRunQueue] = newest;
        while (runs_[runHead_ % kRunQueue] + kRunMax < k) ++runHead_;
        const std::size_t from = runs_[runHead_ % kRunQueue];
        const Cost arrival = Cost(RunKey(from) + (std::int64_t(8 * k + 9) << kTokenShift) + 1);
        if (arrival < cost_[k]) {
            cost_[k] = arrival;
            step_[k] = {std::uint16_t(k - from), 0};
        }
    }
    std::int64_t RunKey(std::size_t s) const { return std::int64_t(cost_[s]) - (std::int64_t(8 * s) << kTokenShift); }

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
        // Each reach starts past the lengths a nearer, cheaper one already
        // offers from here.
        unsigned covered = 1;
        for (unsigned last = std::min({kShortMaxLen, m.near.length, room}); covered < last;) {
            ++covered;
            offer(covered, kNear, m.near.distance);
        }
        for (unsigned n = std::max(covered + 1, kMiddleMinLen), last = std::min({kMiddleMaxLen, m.middle.length, room});
             n <= last; ++n) {
            offer(n, kMiddle, m.middle.distance);
            covered = n;
        }
        const unsigned farLength = std::min(m.far.length, room);
        for (unsigned n = std::max(covered + 1, kLongMinLen), last = std::min(kLongMaxLen, farLength); n <= last; ++n) {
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
            const unsigned n =
                emitter_.Match(m.distance, unsigned(std::min<std::size_t>(length - done, kMaxTokenLength)));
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
    std::vector<Cost> cost_;                      // cheapest price from the block's start to each offset
    std::vector<Step> step_;                      // the last token of that path
    std::size_t filled_ = 0;                      // offsets up to this one are priced or marked unreached
    static constexpr std::size_t kRunQueue = 64;  // more than the 32 starts a run may have
    std::size_t runs_[kRunQueue] = {};
    std::size_t runHead_ = 0, runTail_ = 0;
    std::vector<Step> path_;
};

}  // namespace

void ParseOptimal(const std::uint8_t* data, std::size_t size, const OptimalParams& params, TokenEmitter& emitter) {
    if (size == 0) return;
    Parser(data, size, params, emitter).Run();
}

}  // namespace payload

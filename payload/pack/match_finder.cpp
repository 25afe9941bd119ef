/*
 * Finds earlier copies of the bytes at each position, for the greedy and lazy parsers, over a
 * byte-pair table and 3-byte hash chains. Find first inserts every position not yet inserted
 * before pos. It then lists candidates in rising length: the nearest copy of the byte pair within
 * short-token reach, then chain hits, each pushed only when longer than the best so far. Only
 * afterwards does it insert pos itself, so a position is never offered as its own match. Insertion
 * only moves forward, through SkipTo.
 */
#include "payload/pack/match_finder.h"

#include <algorithm>

#include "payload/format.h"
#include "payload/pack/match_tables.h"

namespace payload {
using namespace match;

MatchFinder::MatchFinder(const std::uint8_t* data, std::size_t size, unsigned maxChain, unsigned niceLength)
    : data_(data),
      size_(size),
      maxChain_(maxChain),
      niceLength_(std::min<unsigned>(niceLength, kMaxTokenLength)),
      hashBits_(HashBits(size)),
      ringMask_(RingMask(size)),
      head_(new std::int32_t[std::size_t(1) << hashBits_]),
      prev_(new std::int32_t[ringMask_ + 1]),
      lastPair_(new std::int32_t[std::size_t(1) << hashBits_]) {
    ClearSlots(head_.get(), std::size_t(1) << hashBits_);
    ClearSlots(prev_.get(), ringMask_ + 1);
    ClearSlots(lastPair_.get(), std::size_t(1) << hashBits_);
}

void MatchFinder::Insert(std::size_t pos) {
    // The pair hash reads two bytes and the triple hash three, so the last one or two positions
    // enter neither table.
    if (pos + 1 < size_) lastPair_[Hash2(data_ + pos, hashBits_)] = std::int32_t(pos);
    if (pos + 2 < size_) {
        std::int32_t& h = head_[Hash3(data_ + pos, hashBits_)];
        prev_[pos & ringMask_] = h;
        h = std::int32_t(pos);
    }
}

void MatchFinder::SkipTo(std::size_t pos) {
    for (; inserted_ < pos; ++inserted_) Insert(inserted_);
}

const std::vector<MatchCandidate>& MatchFinder::Find(std::size_t pos) {
    SkipTo(pos);
    found_.clear();
    const std::size_t left = size_ - pos;
    // With fewer than two bytes left no token fits, but pos is still inserted so insertion stays
    // in step for later calls.
    if (left < 2) {
        SkipTo(pos + 1);
        return found_;
    }
    const unsigned limit = unsigned(std::min<std::size_t>(left, kMaxTokenLength));
    unsigned best = 1;

    // The nearest earlier copy of this byte pair, if a short token reaches it
    // (a pair that merely shares the hash is no match).
    if (const std::int32_t q = lastPair_[Hash2(data_ + pos, hashBits_)];
        q >= 0 && pos - std::size_t(q) <= kShortMaxDistance) {
        if (const unsigned n = MatchLength(data_ + q, data_ + pos, 0, limit); n >= 2) {
            best = n;
            found_.push_back({unsigned(pos - std::size_t(q)), best});
        }
    }

    // Past `stop` no candidate can do better (and data_[pos + best] must exist).
    const unsigned stop = std::min(niceLength_, limit);
    if (left >= 3 && best < stop) {
        std::int32_t q = head_[Hash3(data_ + pos, hashBits_)];
        for (unsigned chain = maxChain_; q >= 0 && chain > 0; --chain) {
            const std::size_t candidate = std::size_t(q);
            const std::size_t distance = pos - candidate;
            // Chains run from the newest entry back, so the first candidate beyond kMaxDistance
            // ends the search.
            if (distance > kMaxDistance) break;
            // Only a candidate that also matches at `best` can beat it.
            if (data_[candidate + best] == data_[pos + best]) {
                const unsigned length = MatchLength(data_ + candidate, data_ + pos, 0, limit);
                if (length > best) {
                    best = length;
                    found_.push_back({unsigned(distance), length});
                    if (length >= stop) break;
                }
            }
            q = prev_[candidate & ringMask_];
        }
    }
    SkipTo(pos + 1);
    return found_;
}

}  // namespace payload

#include "payload/pack/tree_match_finder.h"

#include <algorithm>

#include "payload/format.h"
#include "payload/pack/match_tables.h"

namespace payload {
using namespace match;

TreeMatchFinder::TreeMatchFinder(const std::uint8_t* data, std::size_t size, unsigned niceLength, unsigned maxDepth)
    : data_(data),
      size_(size),
      niceLength_(std::clamp<unsigned>(niceLength, 3, kMaxTokenLength)),
      maxDepth_(std::max(maxDepth, 1u)),
      hashBits_(HashBits(size)),
      ringMask_(RingMask(size)),
      head_(new std::int32_t[std::size_t(1) << hashBits_]),
      son_(new std::int32_t[2 * (ringMask_ + 1)]),
      lastPair_(new std::int32_t[std::size_t(1) << hashBits_]) {
    ClearSlots(head_.get(), std::size_t(1) << hashBits_);
    ClearSlots(lastPair_.get(), std::size_t(1) << hashBits_);
}

ReachMatches TreeMatchFinder::Find(std::size_t pos) {
    ReachMatches found;
    Walk<true>(pos, &found);
    return found;
}

void TreeMatchFinder::Skip(std::size_t pos) { Walk<false>(pos, nullptr); }

// Two bytes match only within a short match's reach: the latest position of
// the same byte pair (or of one with the same hash) gives the nearest. Longer matches come from a binary
// tree per hash of three bytes: `pos` is inserted as its root, splitting the
// old tree into the parts ordered below and above it on the way down, and
// takes the place of a node that matches it as far as the tree looks
// (niceLength), which keeps the tree's size bounded on long repeats. Bytes
// that merely share a hash compare short of three, and are never reported.
template <bool kReport>
void TreeMatchFinder::Walk(std::size_t pos, ReachMatches* out) {
    if (pos + 2 > size_) return;  // no pair: never a match, never in a tree
    const std::uint8_t* const cur = data_ + pos;
    const unsigned treeLimit = unsigned(std::min<std::size_t>(niceLength_, size_ - pos));
    std::int32_t& pairSlot = lastPair_[Hash2(cur, hashBits_)];
    if constexpr (kReport) {
        if (pairSlot >= 0 && pos - std::size_t(pairSlot) <= kShortMaxDistance) {
            // The slot's pair may merely share the hash.
            const ReachMatch m{MatchLength(data_ + pairSlot, cur, 0, treeLimit), unsigned(pos - std::size_t(pairSlot))};
            if (m.length >= 2) out->near = m;
            if (m.length >= 3) out->middle = out->far = m;
        }
    }
    pairSlot = std::int32_t(pos);
    if (pos + 3 > size_) return;
    std::int32_t& headSlot = head_[Hash3(cur, hashBits_)];
    std::int32_t node = headSlot;
    headSlot = std::int32_t(pos);

    std::int32_t* smaller = &son_[2 * (pos & ringMask_)];  // where the next node below `pos` hangs
    std::int32_t* larger = smaller + 1;
    unsigned lenSmaller = 0, lenLarger = 0;  // bytes known equal on each side
    unsigned best = 2;
    for (unsigned depth = maxDepth_;; --depth) {
        const std::size_t distance = pos - std::size_t(node);
        if (node < 0 || distance > kMaxDistance || depth == 0) {
            *smaller = *larger = -1;
            return;
        }
        std::int32_t* const pair = &son_[2 * (std::size_t(node) & ringMask_)];
        const std::uint8_t* const p = data_ + node;
        const unsigned len = MatchLength(p, cur, std::min(lenSmaller, lenLarger), treeLimit);
        if constexpr (kReport) {
            if (len > best) {
                best = len;
                const ReachMatch m{len, unsigned(distance)};
                if (distance <= kShortMaxDistance && len > out->near.length) out->near = m;
                if (distance <= kMiddleMaxDistance && len > out->middle.length) out->middle = m;
                if (len > out->far.length) out->far = m;
            }
        }
        if (len == treeLimit) {
            // As far as the tree looks, `pos` equals this node: it takes its place.
            *smaller = pair[0];
            *larger = pair[1];
            return;
        }
        if (p[len] < cur[len]) {
            *smaller = node;
            smaller = pair + 1;
            node = *smaller;
            lenSmaller = len;
        } else {
            *larger = node;
            larger = pair;
            node = *larger;
            lenLarger = len;
        }
    }
}

}  // namespace payload

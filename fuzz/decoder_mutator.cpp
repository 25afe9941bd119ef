// The decoder target's mutator: half of the time libFuzzer's own byte
// mutations, the other half a mutation of the container as tokens. The token
// stream is read into tokens (whatever follows the last whole token is kept
// as raw bytes), one token is replaced, inserted, deleted or copied, or a
// match's distance or length moved to an edge, and the container is written
// again with its flag bytes in place, packedSize equal to the bytes that follow
// and unpackedSize at the output's end, a token's end or an edge. Byte
// mutations mostly break the flag bytes or packedSize; these keep a container
// well-formed, or corrupt it one token at a time, deep into long outputs.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "payload/format.h"
#include "tests/support/token_writer.h"

extern "C" std::size_t LLVMFuzzerMutate(std::uint8_t* data, std::size_t size, std::size_t maxSize);

namespace {

using Bytes = std::vector<std::uint8_t>;
using payload::kHeaderSize;

enum class Kind { Literal, Run, Short, Middle, Long };

struct Token {
    Kind kind;
    Bytes bytes;  // a literal's byte, a run's bytes
    unsigned distance = 0, length = 0;
};

// The tokens of a stream, read as the format reads them, without its checks
// of distance or the output's size.
std::vector<Token> ReadTokens(const std::uint8_t* s, std::size_t n, Bytes& tail) {
    std::vector<Token> tokens;
    std::size_t i = 0;
    unsigned flags = 0, used = 8;
    for (;;) {
        const std::size_t start = i;
        if (used == 8) {
            if (i >= n) break;
            flags = s[i++];
            used = 0;
        }
        const bool coded = flags & (0x80u >> used++);
        if (i >= n) {
            i = start;
            break;
        }
        const unsigned lead = s[i];
        Token t{Kind::Literal, {}, 0, 0};
        std::size_t need = 1;
        if (!coded) {
            t.bytes = {std::uint8_t(lead)};
        } else if (!(lead & 0x80) && (lead & 3) == 3) {
            need = 1 + (lead >> 2) + payload::kRunMin;
            if (i + need <= n) t = {Kind::Run, Bytes(s + i + 1, s + i + need), 0, 0};
        } else if (!(lead & 0x80)) {
            t = {Kind::Short, {}, (lead >> 2) + 1, (lead & 3) + 2};
        } else if (!(lead & 0x40)) {
            need = 2;
            if (i + need <= n) t = {Kind::Middle, {}, ((lead & 0x3F) << 4) + (s[i + 1] >> 4) + 1, (s[i + 1] & 15) + 3u};
        } else {
            need = 3;
            if (i + need <= n) {
                const unsigned g = s[i + 2];
                const unsigned length = g == 0xFF ? 4096 : g == 0xFE ? 1024 : g == 0xFD ? 256 : g + 3;
                t = {Kind::Long, {}, ((lead & 0x3F) << 8) + s[i + 1] + 1, length};
            }
        }
        if (i + need > n) {
            i = start;
            break;
        }
        i += need;
        tokens.push_back(std::move(t));
    }
    tail.assign(s + i, s + n);
    return tokens;
}

std::size_t Output(const Token& t) {
    return t.kind == Kind::Literal || t.kind == Kind::Run ? t.bytes.size() : t.length;
}

class Mutator {
public:
    explicit Mutator(unsigned seed) : rng_(seed) {}

    unsigned Below(unsigned n) { return n == 0 ? 0 : unsigned(rng_() % n); }
    bool OneIn(unsigned n) { return Below(n) == 0; }

    // A distance `produced` bytes into the output: mostly one that reaches
    // into it, now and then one byte too far.
    unsigned Distance(std::size_t produced, unsigned kindMax) {
        const auto reach = unsigned(std::min<std::size_t>(produced, kindMax));
        switch (Below(6)) {
            case 0: return 1;
            case 1: return std::max(reach, 1u);
            case 2: return std::min(reach + 1, kindMax);
            default: return 1 + Below(std::max(reach, 1u));
        }
    }

    Token Random(std::size_t produced) {
        static constexpr unsigned kLongLengths[] = {3, 4, 18, 19, 255, 256, 1024, 4096};
        switch (Below(5)) {
            case 0: return {Kind::Literal, {std::uint8_t(rng_())}, 0, 0};
            case 1: {
                Bytes run(payload::kRunMin + Below(payload::kRunMax - payload::kRunMin + 1));
                for (auto& b : run) b = std::uint8_t(rng_());
                return {Kind::Run, run, 0, 0};
            }
            case 2: return {Kind::Short, {}, Distance(produced, payload::kShortMaxDistance), 2 + Below(3)};
            case 3: return {Kind::Middle, {}, Distance(produced, payload::kMiddleMaxDistance), 3 + Below(16)};
            default: {
                const unsigned length =
                    OneIn(2) ? kLongLengths[Below(std::size(kLongLengths))] : payload::kLongMinLen + Below(253);
                return {Kind::Long, {}, Distance(produced, payload::kMaxDistance), length};
            }
        }
    }

    // One change to the tokens; false when there was nothing to change.
    bool Change(std::vector<Token>& tokens) {
        const auto n = unsigned(tokens.size());
        const unsigned at = Below(n + 1);  // a position, or a token when < n
        auto producedBefore = [&](unsigned k) {
            std::size_t p = 0;
            for (unsigned j = 0; j < k; ++j) p += Output(tokens[j]);
            return p;
        };
        switch (Below(5)) {
            case 0:  // insert
                tokens.insert(tokens.begin() + at, Random(producedBefore(at)));
                return true;
            case 1:  // replace
                if (at == n) return false;
                tokens[at] = Random(producedBefore(at));
                return true;
            case 2:  // delete
                if (at == n) return false;
                tokens.erase(tokens.begin() + at);
                return true;
            case 3: {  // copy a stretch of tokens elsewhere: long outputs from short ones
                if (n == 0) return false;
                const unsigned from = Below(n), count = 1 + Below(std::min(n - from, 64u));
                const std::vector<Token> copy(tokens.begin() + from, tokens.begin() + from + count);
                tokens.insert(tokens.begin() + Below(n + 1), copy.begin(), copy.end());
                return true;
            }
            default: {  // a match's distance or length to an edge
                if (at == n || tokens[at].kind == Kind::Literal || tokens[at].kind == Kind::Run) return false;
                Token& t = tokens[at];
                const unsigned kindMax = t.kind == Kind::Short    ? payload::kShortMaxDistance
                                         : t.kind == Kind::Middle ? payload::kMiddleMaxDistance
                                                                  : payload::kMaxDistance;
                if (OneIn(2)) {
                    t.distance = Distance(producedBefore(at), kindMax);
                } else if (t.kind == Kind::Long) {
                    t.length = OneIn(2) ? 4096 : 255;
                } else {
                    t.length = t.kind == Kind::Short ? payload::kShortMaxLen : payload::kMiddleMaxLen;
                }
                return true;
            }
        }
    }

    // unpackedSize for tokens that make `total` bytes and end at `ends`.
    std::int32_t Unpacked(std::int32_t old, std::size_t total, const std::vector<std::size_t>& ends) {
        static constexpr std::int32_t kEdges[] = {0, -1, INT32_MAX, 0x200000, 0x1FFFFF, 0x300000};
        switch (Below(8)) {
            case 0: return old;
            case 1: return kEdges[Below(std::size(kEdges))];
            case 2:
            case 3:
                if (!ends.empty()) return std::int32_t(ends[Below(unsigned(ends.size()))]) - std::int32_t(Below(3));
                return 0;
            default: return std::int32_t(total);
        }
    }

private:
    std::minstd_rand rng_;
};

std::size_t MutateTokens(std::uint8_t* data, std::size_t size, std::size_t maxSize, unsigned seed) {
    if (size < kHeaderSize) return 0;
    Mutator m(seed);
    Bytes tail;
    std::vector<Token> tokens = ReadTokens(data + kHeaderSize, size - kHeaderSize, tail);
    bool changed = false;
    for (unsigned k = 1 + m.Below(3); k > 0; --k) changed |= m.Change(tokens);
    if (!m.OneIn(4)) tail.clear();  // trailing bytes are worth keeping now and then
    if (!changed && tail.empty()) return 0;

    testsupport::TokenWriter w;
    std::vector<std::size_t> ends;
    for (const Token& t : tokens) {
        switch (t.kind) {
            case Kind::Literal: w.Literal(t.bytes[0]); break;
            case Kind::Run: w.Run(t.bytes); break;
            case Kind::Short: w.Short(t.distance, t.length); break;
            case Kind::Middle: w.Middle(t.distance, t.length); break;
            case Kind::Long: w.Long(t.distance, t.length); break;
        }
        ends.push_back(w.Produced());
        if (kHeaderSize + w.Stream().size() > maxSize) return 0;
    }
    w.Raw(tail);
    const std::int32_t unpacked = m.Unpacked(payload::LoadLE32(data + 8), w.Produced(), ends);
    const Bytes container = w.Container(unpacked);
    if (container.size() > maxSize) return 0;
    const std::uint8_t tag = data[0];
    std::memcpy(data, container.data(), container.size());
    data[0] = std::uint8_t((container[0] & ~1u) | (tag & 1u));  // the tag's low bit picks the source
    return container.size();
}

}  // namespace

extern "C" std::size_t LLVMFuzzerCustomMutator(std::uint8_t* data, std::size_t size, std::size_t maxSize,
                                               unsigned seed) {
    if (seed % 2 == 0) {
        if (const std::size_t n = MutateTokens(data, size, maxSize, seed / 2)) return n;
    }
    return LLVMFuzzerMutate(data, size, maxSize);
}

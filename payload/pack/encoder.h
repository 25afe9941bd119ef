// EncodePayload: the packer behind paypack. Makes a container (see format.h)
// that DecodePayload turns back into the input, for any input of 0 bytes up to
// what the header's signed 32-bit sizes hold.
//
// Levels trade speed for size: 1 is a quick greedy pass over hash chains, up
// to 6 lazier and deeper; from kFirstOptimalLevel on, the optimal parse over
// binary trees, the default searching deepest.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "base/exception.h"

namespace payload {

inline constexpr int kMinLevel = 1;
inline constexpr int kMaxLevel = 9;
inline constexpr int kDefaultLevel = 9;
inline constexpr int kFirstOptimalLevel = 7;

// The input, or the token stream made of it, does not fit the header's sizes.
class ETooLarge : public base::Exception {
public:
    using Exception::Exception;
};

struct EncodeOptions {
    int level = kDefaultLevel;  // kMinLevel..kMaxLevel
    // The largest unpackedSize and packedSize the header may carry. Only tests
    // set it lower, to reach the limits without gigabytes of input.
    std::int64_t sizeLimit = INT32_MAX;
};

// The whole container: header, then token stream. Throws ETooLarge when the
// input or its token stream exceeds the limit; base::Exception for a bad level.
std::vector<std::uint8_t> EncodePayload(const std::uint8_t* data, std::size_t size, const EncodeOptions& options = {});

}  // namespace payload

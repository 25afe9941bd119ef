// SHA-256 (FIPS 180-4), for telling game executables apart: SETUP.EXE checks
// the game's present executable against the ones an update was made for, and
// paypack records them. Portable; no <windows.h>.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace payload {

using Sha256Digest = std::array<std::uint8_t, 32>;

// Hashes data given in pieces of any size: Update as often as needed, then
// Final once.
class Sha256 {
public:
    Sha256();
    void Update(const void* data, std::size_t size);
    Sha256Digest Final();

private:
    void Compress(const std::uint8_t* block);

    std::array<std::uint32_t, 8> state_;
    std::array<std::uint8_t, 64> block_{};
    std::size_t used_ = 0;  // bytes waiting in block_
    std::uint64_t total_ = 0;
};

// Inline: only paypack and the tests hash a buffer at once, and SETUP.EXE
// keeps every function of each file it links (the file's unwind table names
// them all).
inline Sha256Digest Sha256Of(const void* data, std::size_t size) {
    Sha256 hash;
    hash.Update(data, size);
    return hash.Final();
}

}  // namespace payload

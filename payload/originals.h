// Which game executables an update replaces. paypack -s --replaces OLD.EXE
// records the size and SHA-256 of each accepted original, and of the carried
// executable itself, as a third resource beside the container and its
// PayloadInfo record; before writing anything, the update compares the game's
// present executable with them. Without the record any file is replaced.
//
// Stored form, little-endian, nothing before, between or after:
//   0    4        N, the number of accepted originals (at least 1)
//   4    40       the carried executable: size (64 bits), SHA-256 (32 bytes)
//   44   40 * N   each accepted original, in the same way (none equal to the
//                 carried executable)
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "payload/sha256.h"

namespace payload {

// What tells one executable from another: its size and its SHA-256.
struct FileIdentity {
    std::uint64_t size = 0;
    Sha256Digest sha256{};
    bool operator==(const FileIdentity&) const = default;
};

inline constexpr std::size_t kIdentitySize = 40;

// A stored record, checked, read in place: valid while its bytes are (SETUP.EXE
// reads it straight from its resource).
class AcceptedOriginals {
public:
    // nullopt unless the bytes are exactly one record as above.
    static std::optional<AcceptedOriginals> Parse(const void* data, std::size_t size);

    FileIdentity Carried() const { return At(0); }
    std::size_t Count() const { return count_; }
    FileIdentity Original(std::size_t i) const { return At(1 + i); }

private:
    AcceptedOriginals(const std::uint8_t* bytes, std::size_t count) : bytes_(bytes), count_(count) {}
    FileIdentity At(std::size_t slot) const;

    const std::uint8_t* bytes_;
    std::size_t count_;
};

// What the game's present executable is to an update.
enum class Edition {
    Original,  // one of the accepted originals: the update applies
    Carried,   // already the carried executable: nothing to do
    Other,     // anything else
};
Edition Classify(const AcceptedOriginals& record, const FileIdentity& present);

// For paypack -s (payload/originals_write.cpp, which SETUP.EXE does not link).
FileIdentity IdentityOf(const void* data, std::size_t size);
// The stored form of a record; the originals as given, at least one, none
// equal to the carried executable.
std::vector<std::uint8_t> SerializeAcceptedOriginals(const FileIdentity& carried,
                                                     const std::vector<FileIdentity>& originals);

}  // namespace payload

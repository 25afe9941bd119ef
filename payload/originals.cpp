/*
 * Reads an accepted-originals record where its bytes lie and tells where a present executable
 * stands against it. Parse checks the size, the count and the carried entry before any record
 * exists. At decodes one 40-byte slot each time it is asked, with slot 0 being the carried
 * executable. Classify tests the carried entry before any original.
 */
#include "payload/originals.h"

#include <algorithm>

namespace payload {

std::optional<AcceptedOriginals> AcceptedOriginals::Parse(const void* data, std::size_t size) {
    const auto* p = static_cast<const std::uint8_t*>(data);
    // Example: 84 bytes hold (84 - 4) / 40 = 2 slots, so the stored count must be 1.
    if (size < 4 + kIdentitySize || (size - 4) % kIdentitySize != 0) return std::nullopt;
    std::uint32_t n = 0;
    for (std::size_t i = 0; i < 4; ++i) n |= std::uint32_t(p[i]) << (8 * i);
    // The count is compared with what the size holds, never multiplied: no
    // count can overflow an offset.
    if (n == 0 || n != (size - 4) / kIdentitySize - 1) return std::nullopt;
    const AcceptedOriginals record(p + 4, n);
    for (std::size_t i = 0; i < n; ++i)
        if (record.Original(i) == record.Carried()) return std::nullopt;
    return record;
}

FileIdentity AcceptedOriginals::At(std::size_t slot) const {
    const std::uint8_t* p = bytes_ + slot * kIdentitySize;
    FileIdentity id;
    for (std::size_t i = 0; i < 8; ++i) id.size |= std::uint64_t(p[i]) << (8 * i);
    std::copy(p + 8, p + kIdentitySize, id.sha256.begin());
    return id;
}

Edition Classify(const AcceptedOriginals& record, const FileIdentity& present) {
    if (present == record.Carried()) return Edition::Carried;
    for (std::size_t i = 0; i < record.Count(); ++i)
        if (present == record.Original(i)) return Edition::Original;
    return Edition::Other;
}

}  // namespace payload

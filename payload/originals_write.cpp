// The writing side of payload/originals.h, apart so that SETUP.EXE, which only
// reads records, links none of it.
#include "payload/originals.h"

namespace payload {
namespace {

void Put(std::vector<std::uint8_t>& out, std::uint64_t value, std::size_t bytes) {
    for (std::size_t i = 0; i < bytes; ++i) out.push_back(std::uint8_t(value >> (8 * i)));
}

void Put(std::vector<std::uint8_t>& out, const FileIdentity& id) {
    Put(out, id.size, 8);
    out.insert(out.end(), id.sha256.begin(), id.sha256.end());
}

}  // namespace

FileIdentity IdentityOf(const void* data, std::size_t size) { return {size, Sha256Of(data, size)}; }

std::vector<std::uint8_t> SerializeAcceptedOriginals(const FileIdentity& carried,
                                                     const std::vector<FileIdentity>& originals) {
    std::vector<std::uint8_t> out;
    Put(out, originals.size(), 4);
    Put(out, carried);
    for (const FileIdentity& id : originals) Put(out, id);
    return out;
}

}  // namespace payload

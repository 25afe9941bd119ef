// Any bytes as the stub that paypack -s fills in: the PE code either refuses
// them with EBadImage or writes an image that reads back with exactly the
// resources it was given; the version information either parses or is refused,
// and what parses writes back to a block that parses to the same tree. The
// same bytes as a SETUP.EXE that paypack -i lists: its AcceptedOriginals
// record, and the bytes themselves as one, either parse or are refused, and
// what parses writes back to the same bytes.
#include <algorithm>
#include <cstdint>
#include <tuple>
#include <vector>

#include "fuzz/fuzz_check.h"
#include "payload/originals.h"
#include "pe/image.h"
#include "pe/resources.h"
#include "pe/rewrite.h"
#include "pe/version_info.h"
#include "product/names.h"

namespace {

auto Canonical(const pe::ResourceSet& s) {
    std::vector<std::tuple<std::u16string, int, std::u16string, int, int, std::vector<std::uint8_t>>> v;
    for (const auto& r : s.items()) v.emplace_back(r.type.text, r.type.id, r.name.text, r.name.id, r.language, r.data);
    std::sort(v.begin(), v.end());
    return v;
}

// A record that parses is exactly the stored form of what it holds.
void CheckOriginals(const std::vector<std::uint8_t>& bytes) {
    const auto record = payload::AcceptedOriginals::Parse(bytes.data(), bytes.size());
    if (!record) return;
    std::vector<payload::FileIdentity> originals;
    for (std::size_t i = 0; i < record->Count(); ++i) originals.push_back(record->Original(i));
    FUZZ_CHECK(payload::SerializeAcceptedOriginals(record->Carried(), originals) == bytes);
}

bool SameTree(const pe::VersionBlock& a, const pe::VersionBlock& b) {
    if (a.key != b.key || a.text != b.text || a.value != b.value || a.children.size() != b.children.size())
        return false;
    for (std::size_t i = 0; i < a.children.size(); ++i)
        if (!SameTree(a.children[i], b.children[i])) return false;
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const pe::Bytes file(data, data + size);
    CheckOriginals(file);
    try {
        pe::ResourceSet resources = pe::ReadResources(file, pe::ParseHeaders(file));
        const auto type = pe::ResourceName::Id(product::kPayloadResourceType);
        if (const pe::Resource* r =
                resources.Find(type, pe::ResourceName::Named(product::kAcceptedOriginalsResource<char16_t>.text)))
            CheckOriginals(r->data);
        resources.Set(pe::ResourceName::Id(product::kPayloadResourceType),
                      pe::ResourceName::Named(product::kPayloadResource<char16_t>.text), 0x409, {1, 2, 3});
        const pe::RewriteResult out = pe::ReplaceResources(file, resources);
        const pe::ImageHeaders h = pe::ParseHeaders(out.file);
        FUZZ_CHECK(Canonical(pe::ReadResources(out.file, h)) == Canonical(resources));
        FUZZ_CHECK(pe::ComputeChecksum(out.file, h.CheckSumOffset()) ==
                   pe::Reader(out.file, "").U32(h.CheckSumOffset()));
    } catch (const pe::EBadImage&) {
    }
    try {
        const pe::VersionBlock tree = pe::ParseVersionInfo(file);
        const pe::Bytes written = pe::SerializeVersionInfo(tree);
        FUZZ_CHECK(SameTree(pe::ParseVersionInfo(written), tree));
    } catch (const base::Exception&) {
    }
    return 0;
}

#include "tools/paypack/setup_exe.h"

#include "payload/checksum.h"
#include "payload/memory_stream.h"
#include "pe/resources.h"
#include "pe/rewrite.h"
#include "product/names.h"

namespace paypack {
namespace {

// The language the resource compiler gives the stub's own resources (English,
// United States: windres's default); the program finds them by name alone.
constexpr std::uint16_t kLanguage = 0x0409;

}  // namespace

CarriedGame PackGame(const std::vector<std::uint8_t>& game, const payload::EncodeOptions& options) {
    CarriedGame carried{payload::EncodePayload(game.data(), game.size(), options),
                        {game.size(), payload::Crc32(game.data(), game.size())}};
    // What the update checks the decoded bytes against must be what the game is.
    payload::MemorySource source(carried.container);
    if (payload::DescribePayload(source) != carried.info)
        throw base::Exception("the container does not decode back to the game (a packer fault)");
    return carried;
}

SetupExe MakeSetupExe(const std::vector<std::uint8_t>& stub, const CarriedGame& game, const pe::VersionEdits& edits) {
    SetupExe result;
    const auto record = payload::SerializePayloadInfo(game.info);
    try {
        const pe::ImageHeaders headers = pe::ParseHeaders(stub);
        pe::ResourceSet resources = pe::ReadResources(stub, headers);
        const auto type = pe::ResourceName::Id(product::kPayloadResourceType);
        const auto container = pe::ResourceName::Named(product::kPayloadResource<char16_t>.text);
        const auto info = pe::ResourceName::Named(product::kPayloadInfoResource<char16_t>.text);
        resources.RemoveAll(type, container);
        resources.RemoveAll(type, info);
        resources.Set(type, container, kLanguage, game.container);
        resources.Set(type, info, kLanguage, {record.begin(), record.end()});
        if (edits.Any()) {
            std::vector<pe::Resource> versions;
            for (const pe::Resource& r : resources.items())
                if (r.type == pe::ResourceName::Id(pe::kRtVersion)) versions.push_back(r);
            if (versions.empty()) throw base::Exception("the stub carries no version information to edit");
            for (const pe::Resource& r : versions)
                resources.Set(r.type, r.name, r.language, pe::EditVersionInfo(r.data, edits));
        }
        pe::RewriteResult rewritten = pe::ReplaceResources(stub, resources);
        result.file = std::move(rewritten.file);
        result.droppedSignature = rewritten.droppedSignature;
    } catch (const pe::EBadImage& e) {
        throw base::Exception("the stub: " + e.message());
    }
    return result;
}

}  // namespace paypack

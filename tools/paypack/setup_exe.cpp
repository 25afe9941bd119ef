/*
 * Turns a game executable into the resources SETUP.EXE carries, and reads them back. DescribeGame
 * and PackGame produce a CarriedGame: the container, plus the size, CRC-32 and identity of the
 * game bytes. MakeSetupExe writes these into the stub's resource directory under the payload
 * resource type and, if asked, rewrites its version information. ReadSetupResources finds the same
 * three resources by type and name alone.
 */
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

// The container is taken by value and moved in. The size, CRC-32 and identity all come from the
// game bytes, not from the container.
CarriedGame DescribeGame(std::vector<std::uint8_t> container, const std::vector<std::uint8_t>& game) {
    return {std::move(container),
            {game.size(), payload::Crc32(game.data(), game.size())},
            payload::IdentityOf(game.data(), game.size())};
}

CarriedGame PackGame(const std::vector<std::uint8_t>& game, const payload::EncodeOptions& options) {
    CarriedGame carried = DescribeGame(payload::EncodePayload(game.data(), game.size(), options), game);
    // What the update checks the decoded bytes against must be what the game is.
    payload::MemorySource source(carried.container);
    // Decodes the container's description and compares it with the size and CRC-32 of the raw
    // game. A mismatch means the encoder is at fault, not the input.
    if (payload::DescribePayload(source) != carried.info)
        throw base::Exception("the container does not decode back to the game (a packer fault)");
    return carried;
}

SetupExe MakeSetupExe(const std::vector<std::uint8_t>& stub, const CarriedGame& game,
                      const std::vector<payload::FileIdentity>& replaces, const pe::VersionEdits& edits) {
    SetupExe result;
    const auto record = payload::SerializePayloadInfo(game.info);
    try {
        const pe::ImageHeaders headers = pe::ParseHeaders(stub);
        pe::ResourceSet resources = pe::ReadResources(stub, headers);
        const auto type = pe::ResourceName::Id(product::kPayloadResourceType);
        const auto container = pe::ResourceName::Named(product::kPayloadResource<char16_t>.text);
        const auto info = pe::ResourceName::Named(product::kPayloadInfoResource<char16_t>.text);
        const auto originals = pe::ResourceName::Named(product::kAcceptedOriginalsResource<char16_t>.text);
        // Cleared first, so that whatever the stub already carried under these names does not stay
        // beside the new data.
        resources.RemoveAll(type, container);
        resources.RemoveAll(type, info);
        resources.RemoveAll(type, originals);
        resources.Set(type, container, kLanguage, game.container);
        resources.Set(type, info, kLanguage, {record.begin(), record.end()});
        // With no accepted originals, the record is left out entirely. Inspect then reports that
        // the SETUP.EXE replaces any executable.
        if (!replaces.empty())
            resources.Set(type, originals, kLanguage, payload::SerializeAcceptedOriginals(game.identity, replaces));
        if (edits.Any()) {
            std::vector<pe::Resource> versions;
            // Copied out first, because Set below changes the set that items() walks.
            for (const pe::Resource& r : resources.items())
                if (r.type == pe::ResourceName::Id(pe::kRtVersion)) versions.push_back(r);
            if (versions.empty()) throw base::Exception("the stub carries no version information to edit");
            for (const pe::Resource& r : versions)
                resources.Set(r.type, r.name, r.language, pe::EditVersionInfo(r.data, edits));
        }
        // Also reports whether the stub's signature had to be dropped, so the caller can tell the
        // user to sign the output again.
        pe::RewriteResult rewritten = pe::ReplaceResources(stub, resources);
        result.file = std::move(rewritten.file);
        result.droppedSignature = rewritten.droppedSignature;
    } catch (const pe::EBadImage& e) {
        throw base::Exception("the stub: " + e.message());
    }
    return result;
}

SetupResources ReadSetupResources(const std::vector<std::uint8_t>& setupExe) {
    const pe::ResourceSet resources = pe::ReadResources(setupExe, pe::ParseHeaders(setupExe));
    const auto type = pe::ResourceName::Id(product::kPayloadResourceType);
    // Returns a copy of the resource's bytes, or nullopt when the type and name are not found.
    const auto bytesOf = [&](const char16_t* name) -> std::optional<std::vector<std::uint8_t>> {
        const pe::Resource* r = resources.Find(type, pe::ResourceName::Named(name));
        if (!r) return std::nullopt;
        return r->data;
    };
    return {bytesOf(product::kPayloadResource<char16_t>.text), bytesOf(product::kPayloadInfoResource<char16_t>.text),
            bytesOf(product::kAcceptedOriginalsResource<char16_t>.text)};
}

}  // namespace paypack

#include "tools/paypack/setup_exe.h"

#include "payload/checksum.h"
#include "payload/memory_stream.h"
#include "payload/payload_info.h"
#include "pe/resources.h"
#include "pe/rewrite.h"

namespace paypack {
namespace {

// The language the resource compiler gives the stub's own resources (English,
// United States: windres's default); the program finds them by name alone.
constexpr std::uint16_t kLanguage = 0x0409;

}  // namespace

SetupExe MakeSetupExe(const std::vector<std::uint8_t>& stub, const std::vector<std::uint8_t>& game,
                      const payload::EncodeOptions& options, const pe::VersionEdits& edits) {
    SetupExe result;
    const std::vector<std::uint8_t> container = payload::EncodePayload(game.data(), game.size(), options);
    result.containerSize = container.size();
    // As the build does (payinfo --expect): the container must decode back to the game.
    payload::MemorySource source(container);
    const payload::PayloadInfo info{game.size(), payload::Crc32(game.data(), game.size())};
    if (payload::DescribePayload(source) != info)
        throw base::Exception("the container does not decode back to the game (a packer fault)");
    const auto record = payload::SerializePayloadInfo(info);

    try {
        const pe::ImageHeaders headers = pe::ParseHeaders(stub);
        pe::ResourceSet resources = pe::ReadResources(stub, headers);
        const auto rcdata = pe::ResourceName::Id(pe::kRtRcdata);
        const auto exe = pe::ResourceName::Named(u"EXE");
        const auto exeInfo = pe::ResourceName::Named(u"EXE_INFO");
        resources.RemoveAll(rcdata, exe);
        resources.RemoveAll(rcdata, exeInfo);
        resources.Set(rcdata, exe, kLanguage, container);
        resources.Set(rcdata, exeInfo, kLanguage, {record.begin(), record.end()});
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

// paypack -s: SETUP.EXE from the stub and a game executable. The game goes in
// as a payload container (RCDATA "EXE") with its size and CRC-32 beside it
// (RCDATA "EXE_INFO"), the same two resources the build embeds; VERSIONINFO
// takes the publisher's texts.
#pragma once

#include <cstdint>
#include <vector>

#include "payload/pack/encoder.h"
#include "pe/version_info.h"

namespace paypack {

struct SetupExe {
    std::vector<std::uint8_t> file;
    std::size_t containerSize = 0;
    bool droppedSignature = false;  // the stub was signed; its signature is gone
};

// Throws base::Exception: the packer's own, or "the stub: ..." for a stub that
// cannot take the resources.
SetupExe MakeSetupExe(const std::vector<std::uint8_t>& stub, const std::vector<std::uint8_t>& game,
                      const payload::EncodeOptions& options, const pe::VersionEdits& edits);

}  // namespace paypack

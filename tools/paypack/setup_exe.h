// paypack -s: SETUP.EXE from the stub and the game. The game goes in as a
// payload container with its size and CRC-32 beside it (the PayloadInfo
// record), two resources named in product/names.h; VERSIONINFO takes the
// publisher's texts.
#pragma once

#include <cstdint>
#include <vector>

#include "payload/pack/encoder.h"
#include "payload/payload_info.h"
#include "pe/version_info.h"

namespace paypack {

// What SETUP.EXE carries: the container, and what decoding it must give.
struct CarriedGame {
    std::vector<std::uint8_t> container;
    payload::PayloadInfo info;
};

// Packs the game; throws payload::ETooLarge, or base::Exception should the
// container not decode back to the game (a packer fault).
CarriedGame PackGame(const std::vector<std::uint8_t>& game, const payload::EncodeOptions& options);

struct SetupExe {
    std::vector<std::uint8_t> file;
    bool droppedSignature = false;  // the stub was signed; its signature is gone
};

// Throws base::Exception "the stub: ..." for a stub that cannot take the
// resources.
SetupExe MakeSetupExe(const std::vector<std::uint8_t>& stub, const CarriedGame& game, const pe::VersionEdits& edits);

}  // namespace paypack

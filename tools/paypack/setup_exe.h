// paypack -s: SETUP.EXE from the stub and the game. The game goes in as a
// payload container with its size and CRC-32 beside it (the PayloadInfo
// record) and, when the publisher names the executables it replaces, their
// AcceptedOriginals record: resources named in product/names.h. VERSIONINFO
// takes the publisher's texts. paypack -i reads the same resources back.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "payload/originals.h"
#include "payload/pack/encoder.h"
#include "payload/payload_info.h"
#include "pe/version_info.h"

namespace paypack {

// What SETUP.EXE carries: the container, and what decoding it must give.
struct CarriedGame {
    std::vector<std::uint8_t> container;
    payload::PayloadInfo info;
    payload::FileIdentity identity;  // of the game, for the AcceptedOriginals record
};

// The carried game, described from its bytes and the container they are in.
CarriedGame DescribeGame(std::vector<std::uint8_t> container, const std::vector<std::uint8_t>& game);

// Packs the game; throws payload::ETooLarge, or base::Exception should the
// container not decode back to the game (a packer fault).
CarriedGame PackGame(const std::vector<std::uint8_t>& game, const payload::EncodeOptions& options);

struct SetupExe {
    std::vector<std::uint8_t> file;
    bool droppedSignature = false;  // the stub was signed; its signature is gone
};

// Throws base::Exception "the stub: ..." for a stub that cannot take the
// resources. `replaces`: the accepted originals (none equal to the game), or
// none for a SETUP.EXE that replaces any file.
SetupExe MakeSetupExe(const std::vector<std::uint8_t>& stub, const CarriedGame& game,
                      const std::vector<payload::FileIdentity>& replaces, const pe::VersionEdits& edits);

// What a SETUP.EXE carries, as its resources hold it (paypack -i): each
// resource's bytes, or none when it is missing.
struct SetupResources {
    std::optional<std::vector<std::uint8_t>> container, info, originals;
};
// Throws base::Exception with the reason for a file that is no PE image or
// whose resource directory cannot be read.
SetupResources ReadSetupResources(const std::vector<std::uint8_t>& setupExe);

}  // namespace paypack

#include "tools/paypack/setup_modes.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "payload/decoder.h"
#include "payload/format.h"
#include "payload/memory_stream.h"
#include "payload/originals.h"
#include "payload/pack/encoder.h"
#include "pe/image.h"
#include "product/names.h"
#include "tools/paypack/executable_check.h"
#include "tools/paypack/file_failure.h"
#include "tools/paypack/file_stream.h"
#include "tools/paypack/in_out.h"
#include "tools/paypack/report.h"
#include "tools/paypack/setup_exe.h"
#include "tools/paypack/short_container.h"
#include "tools/paypack/stub.h"
#include "tools/paypack/whole_container.h"

namespace paypack {
namespace {

// The game that SETUP.EXE carries, and whether its executable is unsigned:
// Windows 11's Smart App Control may refuse to start it once it is in the
// game folder, and SmartScreen warns on it.
struct Carried {
    CarriedGame game;
    bool unsignedExecutable = false;
};

// -s --container: the ready container IN and what it decodes to, refused
// unless it decodes whole to a Windows executable (the update would fail on
// every player's machine, or write what is not the game).
Carried ReadyGame(const std::vector<std::uint8_t>& container, const std::string& name) {
    payload::MemorySource source(container);
    payload::VectorSink game;
    const std::string refused = "not a payload container that decodes: ";
    try {
        const payload::DecodeResult decoding = payload::DecodePayload(source, game);
        RequireWhole(name, decoding, *source.Remaining());
    } catch (const payload::EReadError& e) {
        const std::string& why =
            container.size() < payload::kHeaderSize ? kShorterThanTheHeader : kShorterThanItsHeaderSays;
        throw FileFailure(name, refused + e.message(), why);
    } catch (const payload::ECorruptData& e) {
        throw FileFailure(name, refused + e.message());
    }
    RequireExecutable(game.bytes, name, "decodes to what is ");
    return {DescribeGame(container, game.bytes), !pe::HasCertificateTable(game.bytes)};
}

// --replaces: the executables named there, each read and described; one
// named twice is kept once. The carried game itself is refused: SETUP.EXE
// says that the update is already applied to it.
std::vector<payload::FileIdentity> ReadReplaces(const Options& o, const payload::FileIdentity& carried) {
    std::vector<payload::FileIdentity> originals;
    for (const std::string& path : o.replaces) {
        Input in(path);
        const std::vector<std::uint8_t> bytes = ReadAll(in.fd(), in.name(), INT32_MAX);
        RequireExecutable(bytes, in.name());
        const payload::FileIdentity id = payload::IdentityOf(bytes.data(), bytes.size());
        if (id == carried) {
            throw base::Exception(in.name() +
                                  ": the same as the executable that SETUP.EXE carries (--replaces names "
                                  "the executables it replaces)");
        }
        if (std::find(originals.begin(), originals.end(), id) == originals.end()) originals.push_back(id);
    }
    return originals;
}

std::string Hex(const payload::Sha256Digest& digest) {
    std::string text;
    for (std::uint8_t b : digest) {
        char two[3];
        std::snprintf(two, sizeof two, "%02x", b);
        text += two;
    }
    return text;
}

std::string Crc(std::uint32_t crc) {
    char text[16];
    std::snprintf(text, sizeof text, "%08X", crc);
    return text;
}

std::string Describe(const payload::FileIdentity& id) {
    return std::to_string(id.size) + " bytes, SHA-256 " + Hex(id.sha256);
}

}  // namespace

// -s: SETUP.EXE carrying IN, from the stub inside paypack (or --stub).
void Setup(const Options& o) {
    std::vector<std::uint8_t> stub;
    if (o.stub.empty()) {
        stub = EmbeddedStub();
        if (stub.empty()) throw base::Exception("-s is unavailable: this paypack was built without the SETUP.EXE stub");
    } else {
        Input stubFile(o.stub);
        stub = ReadAll(stubFile.fd(), stubFile.name(), INT32_MAX);
    }
    RequireExecutable(stub, "the stub");
    Input in(o.in);
    RefuseTerminal(o, "SETUP.EXE");
    Output out(o.out, o.force);
    const auto start = std::chrono::steady_clock::now();
    const std::vector<std::uint8_t> bytes = ReadAll(in.fd(), in.name(), INT32_MAX);
    payload::EncodeOptions options;
    if (o.level) options.level = o.level;
    CarriedGame game;
    bool unsignedExecutable = false;
    std::vector<payload::FileIdentity> originals;
    if (o.container) {
        Carried ready = ReadyGame(bytes, in.name());
        game = std::move(ready.game);
        unsignedExecutable = ready.unsignedExecutable;
        originals = ReadReplaces(o, game.identity);
    } else {
        RequireExecutable(bytes, in.name());
        // Before the packing, which takes a while: a wrong --replaces is told at once.
        originals = ReadReplaces(o, payload::IdentityOf(bytes.data(), bytes.size()));
        try {
            game = PackGame(bytes, options);
        } catch (const payload::ETooLarge& e) {
            throw FileFailure(in.name(), e.message());
        }
        unsignedExecutable = !pe::HasCertificateTable(bytes);
    }
    const SetupExe setup = MakeSetupExe(stub, game, originals, o.version);
    WriteAndCommit(out, setup.file);
    if (setup.droppedSignature && o.verbosity >= 1) {
        std::cerr << "paypack: note: the stub was signed; its signature was dropped (sign " << out.name()
                  << " after packing)\n";
    }
    if (o.verbosity >= 1) {
        const std::size_t packed = game.container.size();
        const std::size_t size = std::size_t(game.info.size);
        std::cerr << "paypack: " << in.name() << " -> " << out.name() << ": " << size
                  << (o.container ? " bytes carried in " : " bytes packed into ") << packed << " ("
                  << Percent(double(packed), double(size)) << "), " << setup.file.size() << " bytes in all";
        if (o.verbosity >= 2) {
            if (!o.container) std::cerr << ", level " << options.level;
            std::cerr << ", " << Speed(size, Seconds(start));
        }
        std::cerr << "\n";
    }
    // Last, where it is seen: the packing went on, the fix is the publisher's.
    if (unsignedExecutable && o.verbosity >= 1) {
        std::cerr << "paypack: warning: " << (o.container ? "the executable in " : "") << in.name()
                  << " has no Authenticode signature: Windows 11's Smart App Control may refuse to start the updated "
                     "game, and SmartScreen warns on it; sign it (with a timestamp) before packing\n";
    }
}

// -i: what the SETUP.EXE IN carries, as the update reads it. The container is
// decoded to check it against the records; whatever would make the update fail
// on every machine ends the listing with an error.
void Inspect(const Options& o) {
    Input in(o.in);
    const std::vector<std::uint8_t> bytes = ReadAll(in.fd(), in.name(), INT32_MAX);
    RequireExecutable(bytes, in.name());
    SetupResources r;
    try {
        r = ReadSetupResources(bytes);
    } catch (const pe::EBadImage& e) {
        throw FileFailure(in.name(), e.message());
    }
    const std::string exe = product::kGameExecutable<char>.text;
    const std::string container = product::kPayloadResource<char>.text, info = product::kPayloadInfoResource<char>.text,
                      list = product::kAcceptedOriginalsResource<char>.text;
    if (!r.container || !r.info) {
        throw base::Exception(in.name() + ": carries no payload (no RCDATA " + (r.container ? info : container) +
                              "): not a SETUP.EXE made by paypack -s");
    }
    const auto payloadInfo = payload::ParsePayloadInfo(r.info->data(), r.info->size());
    if (!payloadInfo) throw base::Exception(in.name() + ": its " + info + " record is damaged");
    std::optional<payload::AcceptedOriginals> originals;
    if (r.originals) {
        originals = payload::AcceptedOriginals::Parse(r.originals->data(), r.originals->size());
        if (!originals) throw base::Exception(in.name() + ": its " + list + " record is damaged");
    }
    std::cout << "file          " << in.name() << "\n"
              << "container     " << r.container->size() << " bytes (" << container << ")\n"
              << "payload       " << payloadInfo->size << " bytes, CRC-32 " << Crc(payloadInfo->crc) << " (" << info
              << ")\n";
    if (originals) {
        std::cout << "carried       " << Describe(originals->Carried()) << " (" << list << ")\n";
        for (std::size_t i = 0; i < originals->Count(); ++i)
            std::cout << "replaces      " << Describe(originals->Original(i)) << "\n";
    } else {
        std::cout << "replaces      any " << exe << " (no " << list << ": made without --replaces)\n";
    }
    std::cout << "decoding      " << std::flush;
    payload::MemorySource source(*r.container);
    payload::VectorSink game;
    payload::DecodeResult decoding;
    try {
        decoding = payload::DecodePayload(source, game);
    } catch (const base::Exception& e) {  // a read error or corrupt data
        std::cout << "fails" << std::endl;
        throw FileFailure(in.name(), "the container does not decode: " + e.message());
    }
    try {
        RequireWhole("the container", decoding, *source.Remaining());
    } catch (const base::Exception& e) {
        std::cout << "fails" << std::endl;
        throw FileFailure(in.name(), e.message());
    }
    const CarriedGame decoded = DescribeGame({}, game.bytes);
    if (decoded.info != *payloadInfo || (originals && decoded.identity != originals->Carried())) {
        std::cout << Describe(decoded.identity) << ", CRC-32 " << Crc(decoded.info.crc) << "\n";
        throw base::Exception(in.name() + ": the container decodes to other bytes than its records say");
    }
    std::cout << "OK, the container gives the payload" << (originals ? " and the carried executable" : "") << "\n";
}

}  // namespace paypack

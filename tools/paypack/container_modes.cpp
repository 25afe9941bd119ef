#include "tools/paypack/container_modes.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <optional>
#include <vector>

#include "payload/decoder.h"
#include "payload/format.h"
#include "payload/pack/encoder.h"
#include "tools/paypack/file_failure.h"
#include "tools/paypack/file_stream.h"
#include "tools/paypack/in_out.h"
#include "tools/paypack/report.h"
#include "tools/paypack/short_container.h"
#include "tools/paypack/whole_container.h"

namespace paypack {
namespace {

// A header already read, then the rest of the file: lets the decoder read a
// container whose header the caller has looked at first, from a pipe too.
class HeadedSource final : public payload::ByteSource {
public:
    HeadedSource(const std::uint8_t (&header)[payload::kHeaderSize], FileSource& rest) : rest_(rest) {
        std::memcpy(header_, header, sizeof header_);
    }
    void ReadBuffer(void* buffer, std::size_t count) override {
        auto* p = static_cast<std::uint8_t*>(buffer);
        const std::size_t fromHeader = std::min(count, sizeof header_ - used_);
        std::memcpy(p, header_ + used_, fromHeader);
        used_ += fromHeader;
        rest_.ReadBuffer(p + fromHeader, count - fromHeader);
        lastRead_ = std::chrono::steady_clock::now();
    }
    // When the last read ended: the decoder reads everything before it decodes.
    std::chrono::steady_clock::time_point lastRead() const { return lastRead_; }
    std::optional<std::uint64_t> Remaining() const override {
        const auto rest = rest_.Remaining();
        if (!rest) return std::nullopt;
        return *rest + (sizeof header_ - used_);
    }

private:
    FileSource& rest_;
    std::uint8_t header_[payload::kHeaderSize];
    std::size_t used_ = 0;
    std::chrono::steady_clock::time_point lastRead_;
};

// ", from 1234 bytes (24.68%)": the container's size and its ratio to the output.
std::string FromContainer(std::int64_t container, std::uint64_t output) {
    return ", from " + std::to_string(container) + " bytes (" + Percent(double(container), double(output)) + ")";
}

// Why reading a container failed: the system's error, or an early end.
std::string ReadFailure(const FileSource& source) {
    return source.failure().empty() ? kShorterThanItsHeaderSays : source.failure();
}

// Decodes IN into OUT, or to nowhere when `out` is null, holds it to the
// whole-container rule, and turns stream errors into lines that say where
// and why.
payload::DecodeResult DecodeWhole(Input& in, Output* out) {
    FileSource source(in.fd());
    payload::NullSink nowhere;
    try {
        const payload::DecodeResult r =
            payload::DecodePayload(source, out ? static_cast<payload::ByteSink&>(out->sink()) : nowhere);
        RequireWhole(in.name(), r, source.CountRest());
        return r;
    } catch (const payload::EReadError& e) {
        throw FileFailure(in.name(), e.message(), ReadFailure(source));
    } catch (const payload::EWriteError& e) {
        // Only OUT's sink throws it.
        throw FileFailure(out->name(), e.message(), out->sink().failure());
    } catch (const payload::ECorruptData& e) {
        throw FileFailure(in.name(), e.message());
    }
}

// The whole container as its header gives it: 16 bytes and packedSize.
std::int64_t ContainerSize(const payload::DecodeResult& r) {
    return std::int64_t(payload::kHeaderSize) + r.header.packedSize;
}

}  // namespace

void Pack(const Options& o) {
    Input in(o.in);
    RefuseTerminal(o, "a container");
    Output out(o.out, o.force);
    const auto start = std::chrono::steady_clock::now();
    const std::vector<std::uint8_t> data = ReadAll(in.fd(), in.name(), INT32_MAX);
    payload::EncodeOptions options;
    if (o.level) options.level = o.level;
    std::vector<std::uint8_t> container;
    try {
        container = payload::EncodePayload(data.data(), data.size(), options);
    } catch (const payload::ETooLarge& e) {
        throw FileFailure(in.name(), e.message());
    }
    WriteAndCommit(out, container);
    if (o.verbosity >= 1) {
        std::cerr << "paypack: " << in.name() << " -> " << out.name() << ": " << data.size() << " -> "
                  << container.size() << " bytes (" << Percent(double(container.size()), double(data.size())) << ")";
        if (o.verbosity >= 2) {
            std::cerr << ", level " << options.level << ", " << Speed(data.size(), Seconds(start));
        }
        std::cerr << "\n";
    }
}

void Unpack(const Options& o) {
    Input in(o.in);
    Output out(o.out, o.force);
    const auto start = std::chrono::steady_clock::now();
    // A container that is not whole leaves no OUT: its temporary file goes.
    const payload::DecodeResult d = DecodeWhole(in, &out);
    out.Commit();
    if (o.verbosity >= 1) {
        std::cerr << "paypack: " << in.name() << " -> " << out.name() << ": " << d.produced << " bytes";
        if (o.verbosity >= 2)
            std::cerr << FromContainer(ContainerSize(d), d.produced) << ", " << Speed(d.produced, Seconds(start));
        std::cerr << "\n";
    }
}

void Test(const Options& o) {
    Input in(o.in);
    const auto start = std::chrono::steady_clock::now();
    const payload::DecodeResult d = DecodeWhole(in, nullptr);
    if (o.verbosity >= 1) {
        std::cerr << "paypack: " << in.name() << ": OK, " << d.produced << " bytes";
        if (o.verbosity >= 2) {
            std::cerr << FromContainer(ContainerSize(d), d.produced) << ", " << Speed(d.produced, Seconds(start));
        }
        std::cerr << "\n";
    }
}

void List(const Options& o) {
    Input in(o.in);
    FileSource source(in.fd());
    const std::optional<std::uint64_t> size = source.Remaining();  // the whole file, header included
    std::uint8_t raw[payload::kHeaderSize];
    try {
        source.ReadBuffer(raw, sizeof raw);
    } catch (const payload::EReadError& e) {
        throw FileFailure(in.name(), e.message(), kShorterThanTheHeader);
    }
    const payload::ContainerHeader h = payload::ParseHeader(raw);
    char hex[64];
    std::snprintf(hex, sizeof hex, "%02X %02X %02X %02X", raw[0], raw[1], raw[2], raw[3]);
    const bool tagOk = raw[0] == 'Y' && raw[1] == 'B';
    std::cout << "file          " << in.name() << "\n"
              << "bytes 0-3     " << hex << (tagOk ? "  (tag \"YB\")" : "  (tag is not \"YB\"; decoders ignore it)")
              << "\n"
              << "packedSize    " << h.packedSize << "\n"
              << "unpackedSize  " << h.unpackedSize << "\n"
              << "bytes 12-15   " << std::uint32_t(payload::LoadLE32(raw + 12)) << "\n";
    const std::int64_t container = std::int64_t(payload::kHeaderSize) + h.packedSize;
    std::cout << "container     " << container << " bytes";
    if (size) {
        const auto held = std::int64_t(*size);
        if (held < container) std::cout << " (the file holds only " << held << ": truncated)";
        if (held > container) std::cout << " (the file holds " << held << ": trailing bytes)";
    }
    std::cout << "\nratio         ";
    if (h.unpackedSize > 0) {
        std::cout << Percent(double(container), double(h.unpackedSize)) << " of the unpacked size\n";
    } else {
        std::cout << "-\n";
    }
    // How long SETUP.EXE's decoder takes over it: from memory to nowhere, the
    // time of decoding alone, after the container is read.
    std::cout << "decoding      " << std::flush;
    HeadedSource whole(raw, source);
    payload::NullSink discard;
    // A failure ends the listing and says why on stderr, with exit status 1.
    try {
        const payload::DecodeResult r = payload::DecodePayload(whole, discard);
        const double seconds = Seconds(whole.lastRead());
        RequireWhole(in.name(), r, source.CountRest());
        std::cout << r.produced << " bytes, " << Speed(r.produced, seconds) << "\n";
    } catch (const payload::EReadError& e) {
        std::cout << "fails" << std::endl;
        throw FileFailure(in.name(), e.message(), ReadFailure(source));
    } catch (const payload::ECorruptData& e) {
        std::cout << "fails" << std::endl;
        throw FileFailure(in.name(), e.message());
    } catch (const base::Exception&) {  // not whole
        std::cout << "fails" << std::endl;
        throw;
    }
}

}  // namespace paypack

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

// Keeps the header as the decoder reads it, for the size check afterwards.
class HeaderTap final : public payload::ByteSource {
public:
    explicit HeaderTap(FileSource& inner) : inner_(inner) {}
    void ReadBuffer(void* buffer, std::size_t count) override {
        inner_.ReadBuffer(buffer, count);
        if (!seen_ && count == payload::kHeaderSize) {
            std::memcpy(header_, buffer, count);
            seen_ = true;
        }
    }
    std::optional<std::uint64_t> Remaining() const override { return inner_.Remaining(); }
    std::int64_t unpackedSize() const { return payload::ParseHeader(header_).unpackedSize; }
    // The whole container as its header gives it: 16 bytes and packedSize.
    std::int64_t containerSize() const {
        return std::int64_t(payload::kHeaderSize) + payload::ParseHeader(header_).packedSize;
    }

private:
    FileSource& inner_;
    std::uint8_t header_[payload::kHeaderSize] = {};
    bool seen_ = false;
};

// ", from 1234 bytes (24.68%)": the container's size and its ratio to the output.
std::string FromContainer(std::int64_t container, std::uint64_t output) {
    return ", from " + std::to_string(container) + " bytes (" + Percent(double(container), double(output)) + ")";
}

// Why reading a container failed: the system's error, or an early end.
std::string ReadFailure(const FileSource& source) {
    return source.failure().empty() ? kShorterThanItsHeaderSays : source.failure();
}

// What a decoding gave, and what the header said it would, for the checks
// and reports after it.
struct Decoded {
    std::uint64_t written = 0;
    std::int64_t unpackedSize = 0;   // the header's
    std::int64_t containerSize = 0;  // the header and packedSize bytes of stream
};

// Decodes IN into OUT, or to nowhere when `out` is null, and turns stream
// errors into lines that say where and why.
Decoded Decode(Input& in, Output* out) {
    FileSource source(in.fd());
    HeaderTap tap(source);
    payload::NullSink nowhere;
    payload::CountingSink counted(out ? static_cast<payload::ByteSink&>(out->sink()) : nowhere);
    try {
        payload::DecodePayload(tap, counted);
    } catch (const payload::EReadError& e) {
        throw FileFailure(in.name(), e.message(), ReadFailure(source));
    } catch (const payload::EWriteError& e) {
        // Only OUT's sink throws it.
        throw FileFailure(out->name(), e.message(), out->sink().failure());
    } catch (const payload::ECorruptData& e) {
        throw FileFailure(in.name(), e.message());
    }
    return {counted.written(), tap.unpackedSize(), tap.containerSize()};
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
    const Decoded d = Decode(in, &out);
    out.Commit();
    // SETUP.EXE would write these bytes just the same; say so, but they are its output.
    if (std::int64_t(d.written) != d.unpackedSize && o.verbosity >= 1) {
        std::cerr << "paypack: warning: " << in.name() << ": decoded " << d.written << " bytes, header says "
                  << d.unpackedSize << "\n";
    }
    if (o.verbosity >= 1) {
        std::cerr << "paypack: " << in.name() << " -> " << out.name() << ": " << d.written << " bytes";
        if (o.verbosity >= 2)
            std::cerr << FromContainer(d.containerSize, d.written) << ", " << Speed(d.written, Seconds(start));
        std::cerr << "\n";
    }
}

void Test(const Options& o) {
    Input in(o.in);
    const auto start = std::chrono::steady_clock::now();
    const Decoded d = Decode(in, nullptr);
    if (std::int64_t(d.written) != d.unpackedSize) {
        throw base::Exception(in.name() + ": decodes to " + std::to_string(d.written) + " bytes but its header says " +
                              std::to_string(d.unpackedSize));
    }
    if (o.verbosity >= 1) {
        std::cerr << "paypack: " << in.name() << ": OK, " << d.written << " bytes";
        if (o.verbosity >= 2) {
            std::cerr << FromContainer(d.containerSize, d.written) << ", " << Speed(d.written, Seconds(start));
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
    payload::CountingSink sink(discard);
    try {
        payload::DecodePayload(whole, sink);
    } catch (const payload::EReadError& e) {
        std::cout << "fails: " << e.message() << " (" << ReadFailure(source) << ")\n";
        return;
    } catch (const payload::ECorruptData& e) {
        std::cout << "fails: " << e.message() << "\n";
        return;
    }
    std::cout << sink.written() << " bytes, " << Speed(sink.written(), Seconds(whole.lastRead())) << "\n";
}

}  // namespace paypack

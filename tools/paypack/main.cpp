// paypack: packs a file into a payload container, and unpacks, tests or lists
// one with the decoder that SETUP.EXE uses; -s makes SETUP.EXE itself. Every failure ends up in main's
// one catch: a single line on stderr and exit status 1.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <new>
#include <optional>

#include "payload/decoder.h"
#include "payload/format.h"
#include "payload/memory_stream.h"
#include "payload/originals.h"
#include "payload/pack/encoder.h"
#include "pe/image.h"
#include "product/names.h"
#include "tools/paypack/file_stream.h"
#include "tools/paypack/options.h"
#include "tools/paypack/output_file.h"
#include "tools/paypack/platform.h"
#include "tools/paypack/setup_exe.h"
#include "tools/paypack/stub.h"

namespace paypack {
namespace {

constexpr const char kVersion[] = "1.0.0";

// IN, opened for reading; "-" is standard input, left open.
class Input {
public:
    explicit Input(const std::string& path) : name_(path == "-" ? "(stdin)" : path) {
        if (path == "-") {
            fd_ = 0;
            platform::SetBinary(0);
            return;
        }
        fd_ = platform::OpenRead(path);
        owned_ = true;
    }
    ~Input() {
        if (owned_) platform::Close(fd_);
    }
    Input(const Input&) = delete;
    Input& operator=(const Input&) = delete;
    int fd() const { return fd_; }
    const std::string& name() const { return name_; }

private:
    std::string name_;
    int fd_ = -1;
    bool owned_ = false;
};

// OUT: a temporary file renamed into place, or standard output.
class Output {
public:
    Output(const std::string& path, bool force) {
        if (path == "-") {
            name_ = "(stdout)";
        } else {
            file_.emplace(path, force);
            name_ = path;
        }
        if (!file_) platform::SetBinary(1);
        sink_.emplace(file_ ? file_->fd() : 1);
    }
    FileSink& sink() { return *sink_; }
    const std::string& name() const { return name_; }
    bool isStdout() const { return !file_; }
    void Commit() {
        if (file_) file_->Commit();
    }

private:
    std::optional<OutputFile> file_;
    std::optional<FileSink> sink_;
    std::string name_;
};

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

std::string Percent(double part, double whole) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f%%", whole > 0 ? 100.0 * part / whole : 0.0);
    return text;
}

double Seconds(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

std::string Speed(std::uint64_t bytes, double seconds) {
    char text[64];
    std::snprintf(text, sizeof text, "%.3f s, %.1f MB/s", seconds, seconds > 0 ? double(bytes) / seconds / 1e6 : 0.0);
    return text;
}

// What the header said, for the checks and reports after decoding.
struct HeaderSizes {
    std::int64_t unpacked = 0;
    std::int64_t container = 0;  // the header and packedSize bytes of stream
};

// ", from 1234 bytes (24.68%)": the container's size and its ratio to the output.
std::string FromContainer(std::int64_t container, std::uint64_t output) {
    return ", from " + std::to_string(container) + " bytes (" + Percent(double(container), double(output)) + ")";
}

// Why a container could not be read to its end.
const std::string kShorterThanItsHeaderSays = "the container is shorter than its header says";
const std::string kShorterThanTheHeader = "shorter than the " + std::to_string(payload::kHeaderSize) + "-byte header";

// Why reading a container failed: the system's error, or an early end.
std::string ReadFailure(const FileSource& source) {
    return source.failure().empty() ? kShorterThanItsHeaderSays : source.failure();
}

// Runs the decoder and turns stream errors into lines that say where and why;
// the bytes decoded.
std::uint64_t Decode(Input& in, payload::ByteSink& sink, const std::string& outName, const FileSink* file,
                     HeaderSizes& sizes) {
    FileSource source(in.fd());
    HeaderTap tap(source);
    payload::CountingSink counted(sink);
    try {
        payload::DecodePayload(tap, counted);
    } catch (const payload::EReadError& e) {
        throw base::Exception(in.name() + ": " + e.message() + " (" + ReadFailure(source) + ")");
    } catch (const payload::EWriteError& e) {
        const std::string why = file && !file->failure().empty() ? " (" + file->failure() + ")" : "";
        throw base::Exception(outName + ": " + e.message() + why);
    } catch (const payload::ECorruptData& e) {
        throw base::Exception(in.name() + ": " + e.message());
    }
    sizes = {tap.unpackedSize(), tap.containerSize()};
    return counted.written();
}

// Binary output goes to a terminal only when forced.
void RefuseTerminal(const Options& o, const std::string& what) {
    if (o.out == "-" && platform::IsTerminal(1) && !o.force) {
        throw base::Exception("refusing to write " + what + " to a terminal (use -f to force)");
    }
}

// All of `bytes` into OUT, then OUT in its place.
void WriteAndCommit(Output& out, const std::vector<std::uint8_t>& bytes) {
    try {
        out.sink().WriteBuffer(bytes.data(), bytes.size());
    } catch (const payload::EWriteError& e) {
        throw base::Exception(out.name() + ": " + e.message() + " (" + out.sink().failure() + ")");
    }
    out.Commit();
}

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
        throw base::Exception(in.name() + ": " + e.message());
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
    HeaderSizes sizes;
    const std::uint64_t written = Decode(in, out.sink(), out.name(), &out.sink(), sizes);
    out.Commit();
    // SETUP.EXE would write these bytes just the same; say so, but they are its output.
    if (std::int64_t(written) != sizes.unpacked && o.verbosity >= 1) {
        std::cerr << "paypack: warning: " << in.name() << ": decoded " << written << " bytes, header says "
                  << sizes.unpacked << "\n";
    }
    if (o.verbosity >= 1) {
        std::cerr << "paypack: " << in.name() << " -> " << out.name() << ": " << written << " bytes";
        if (o.verbosity >= 2)
            std::cerr << FromContainer(sizes.container, written) << ", " << Speed(written, Seconds(start));
        std::cerr << "\n";
    }
}

void Test(const Options& o) {
    Input in(o.in);
    payload::NullSink sink;
    HeaderSizes sizes;
    const auto start = std::chrono::steady_clock::now();
    const std::uint64_t written = Decode(in, sink, "", nullptr, sizes);
    if (std::int64_t(written) != sizes.unpacked) {
        throw base::Exception(in.name() + ": decodes to " + std::to_string(written) + " bytes but its header says " +
                              std::to_string(sizes.unpacked));
    }
    if (o.verbosity >= 1) {
        std::cerr << "paypack: " << in.name() << ": OK, " << written << " bytes";
        if (o.verbosity >= 2) {
            std::cerr << FromContainer(sizes.container, written) << ", " << Speed(written, Seconds(start));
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
        throw base::Exception(in.name() + ": " + e.message() + " (" + kShorterThanTheHeader + ")");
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

// -s --container: the ready container IN and what it decodes to, refused
// when it does not decode (the update would fail on every player's machine).
CarriedGame ReadyGame(const std::vector<std::uint8_t>& container, const std::string& name, bool force) {
    payload::MemorySource source(container);
    payload::VectorSink game;
    const std::string refused = name + ": not a payload container that decodes: ";
    try {
        payload::DecodePayload(source, game);
    } catch (const payload::EReadError& e) {
        const std::string& why =
            container.size() < payload::kHeaderSize ? kShorterThanTheHeader : kShorterThanItsHeaderSays;
        throw base::Exception(refused + e.message() + " (" + why + ")");
    } catch (const payload::ECorruptData& e) {
        throw base::Exception(refused + e.message());
    }
    if (!force && !pe::LooksLikeExecutable(game.bytes)) {
        throw base::Exception(name +
                              ": decodes to what is not a Windows executable (no MZ and PE headers; -f carries it "
                              "anyway)");
    }
    return DescribeGame(container, game.bytes);
}

// --replaces: the accepted originals, each read and described; an executable
// named twice is kept once. The carried game itself is refused: SETUP.EXE says
// that the update is already applied to it.
std::vector<payload::FileIdentity> AcceptedOriginals(const Options& o, const payload::FileIdentity& carried) {
    std::vector<payload::FileIdentity> originals;
    for (const std::string& path : o.replaces) {
        Input in(path);
        const std::vector<std::uint8_t> bytes = ReadAll(in.fd(), in.name(), INT32_MAX);
        if (!o.force && !pe::LooksLikeExecutable(bytes)) {
            throw base::Exception(
                in.name() + ": not a Windows executable (no MZ and PE headers; -f takes it for --replaces anyway)");
        }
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
    Input in(o.in);
    RefuseTerminal(o, "SETUP.EXE");
    Output out(o.out, o.force);
    const auto start = std::chrono::steady_clock::now();
    const std::vector<std::uint8_t> bytes = ReadAll(in.fd(), in.name(), INT32_MAX);
    payload::EncodeOptions options;
    if (o.level) options.level = o.level;
    CarriedGame game;
    std::vector<payload::FileIdentity> originals;
    if (o.container) {
        game = ReadyGame(bytes, in.name(), o.force);
        originals = AcceptedOriginals(o, game.identity);
    } else {
        if (!o.force && !pe::LooksLikeExecutable(bytes)) {
            throw base::Exception(in.name() + ": not a Windows executable (no MZ and PE headers; -f packs it anyway)");
        }
        // Before the packing, which takes a while: a wrong --replaces is told at once.
        originals = AcceptedOriginals(o, payload::IdentityOf(bytes.data(), bytes.size()));
        try {
            game = PackGame(bytes, options);
        } catch (const payload::ETooLarge& e) {
            throw base::Exception(in.name() + ": " + e.message());
        }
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

// -i: what the SETUP.EXE IN carries, as the update reads it. The container is
// decoded to check it against the records; whatever would make the update fail
// on every machine ends the listing with an error.
void Inspect(const Options& o) {
    Input in(o.in);
    const std::vector<std::uint8_t> bytes = ReadAll(in.fd(), in.name(), INT32_MAX);
    if (!pe::LooksLikeExecutable(bytes))
        throw base::Exception(in.name() + ": not a Windows executable (no MZ and PE headers)");
    SetupResources r;
    try {
        r = ReadSetupResources(bytes);
    } catch (const pe::EBadImage& e) {
        throw base::Exception(in.name() + ": " + e.message());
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
    try {
        payload::DecodePayload(source, game);
    } catch (const base::Exception& e) {  // a read error or corrupt data
        throw base::Exception(in.name() + ": the container does not decode: " + e.message());
    }
    const CarriedGame decoded = DescribeGame({}, game.bytes);
    if (decoded.info != *payloadInfo || (originals && decoded.identity != originals->Carried())) {
        std::cout << Describe(decoded.identity) << ", CRC-32 " << Crc(decoded.info.crc) << "\n";
        throw base::Exception(in.name() + ": the container decodes to other bytes than its records say");
    }
    std::cout << "OK, the container gives the payload" << (originals ? " and the carried executable" : "") << "\n";
}

int Run(const std::vector<std::string>& args) {
    const Options o = ParseArgs(args);
    switch (o.mode) {
        case Mode::Help: std::cout << UsageText(); break;
        case Mode::Version: std::cout << "paypack " << kVersion << "\n"; break;
        case Mode::Pack: Pack(o); break;
        case Mode::Unpack: Unpack(o); break;
        case Mode::Test: Test(o); break;
        case Mode::List: List(o); break;
        case Mode::Setup: Setup(o); break;
        case Mode::Inspect: Inspect(o); break;
    }
    std::cout.flush();
    if (!std::cout) throw base::Exception("(stdout): " + std::string(std::strerror(errno)));
    return 0;
}

}  // namespace
}  // namespace paypack

namespace {

int Main(const std::vector<std::string>& args) {
    paypack::InstallCleanupOnSignals();
    try {
        return paypack::Run(args);
    } catch (const base::Exception& e) {
        std::cerr << "paypack: " << e.message() << "\n";
    } catch (const std::bad_alloc&) {
        std::cerr << "paypack: out of memory\n";
    } catch (const std::exception& e) {
        std::cerr << "paypack: " << e.what() << "\n";
    }
    return 1;
}

}  // namespace

#ifdef _WIN32
// Windows: the command line as UTF-16, turned into UTF-8 like every text inside
// (Japanese file names and version texts whatever the console's code page);
// messages to a console go out as UTF-8 too.
#include <windows.h>

#include "os/unicode.h"

int wmain(int argc, wchar_t** argv) {
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i) args.push_back(os::Narrow(argv[i]));
    const UINT before = GetConsoleOutputCP();
    if (before) SetConsoleOutputCP(CP_UTF8);
    const int status = Main(args);
    if (before) SetConsoleOutputCP(before);
    return status;
}
#else
int main(int argc, char** argv) { return Main(std::vector<std::string>(argv + 1, argv + argc)); }
#endif

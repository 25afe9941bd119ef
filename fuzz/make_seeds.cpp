// Writes the seed corpora of the fuzz targets: hand-made containers for the
// decoder (the worked example, every token at its extremes, the edge cases of
// termination, corrupt ones), inputs for the round trip, and stubs, a version
// block and a list of replaced executables for the PE code.
//   build/host/fuzz/make_fuzz_seeds fuzz/corpus [a PE or ELF file for real-ish seeds]
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "payload/originals.h"
#include "payload/pack/encoder.h"
#include "pe/version_info.h"
#include "product/names.h"
#include "tests/support/random_containers.h"
#include "tests/support/sample_data.h"
#include "tests/support/synthetic_pe.h"
#include "tests/support/token_writer.h"
#include "tests/support/window_input.h"

namespace {

namespace fs = std::filesystem;
using testsupport::Bytes;
using testsupport::TokenWriter;

void Write(const fs::path& path, const Bytes& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    std::printf("%s: %zu bytes\n", path.c_str(), bytes.size());
}

// The decoder fuzz target reads the tag's low bit to choose a source that can
// tell its size ("Y", odd) or a pipe; "X" selects the pipe.
void WriteBothSources(const fs::path& path, const Bytes& container) {
    Write(path.string() + ".yb", container);
    Bytes unsized = container;
    if (!unsized.empty()) unsized[0] = 'X';
    Write(path.string() + "_unsized.yb", unsized);
}

Bytes Seq(std::size_t n, unsigned first) {
    Bytes b(n);
    for (std::size_t i = 0; i < n; ++i) b[i] = std::uint8_t(first + i * 7);
    return b;
}

Bytes Pack(const Bytes& b) { return payload::EncodePayload(b.data(), b.size()); }

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: make_fuzz_seeds CORPUS_DIR [EXECUTABLE]\n");
        return 1;
    }
    const fs::path dec = fs::path(argv[1]) / "decoder", rt = fs::path(argv[1]) / "roundtrip";

    WriteBothSources(dec / "worked_example", {0x59, 0x42, 0x00, 0x00, 0x13, 0x00, 0x00, 0x00, 0x17, 0x00, 0x00, 0x00,
                                              0x00, 0x00, 0x00, 0x00, 0x3C, 0x61, 0x62, 0x06, 0x03, 0x67, 0x68, 0x69,
                                              0x6A, 0x6B, 0x6C, 0x6D, 0x6E, 0x6F, 0x80, 0xE0, 0xC0, 0x00, 0x02});
    WriteBothSources(dec / "empty", TokenWriter().Container(0));
    Write(dec / "ends_after_eighth_token.yb", TokenWriter().Literals("abcd").Short(4, 4).Literals("efg").Container());
    WriteBothSources(dec / "escapes",
                     TokenWriter().Literal('z').Long(1, 255).Long(1, 256).Long(1, 1024).Long(1, 4096).Container());
    {
        TokenWriter w;
        for (unsigned i = 0; i < 26; ++i) w.Run(Seq(40, i * 3));
        w.Run(Seq(9, 1)).Middle(1024, 18).Short(32, 4).Short(32, 2).Long(1040, 3).Middle(1, 3);
        Write(dec / "extremes.yb", w.Container());
    }
    {
        TokenWriter w;
        for (unsigned i = 0; i < 16384 / 40 + 1; ++i) w.Run(Seq(40, i * 5));
        Write(dec / "farthest_match.yb", w.Long(16384, 4096).Container());
    }
    Write(dec / "surplus_token.yb", TokenWriter().Literal('a').Long(1, 100).Literal('b').Container(2));
    Write(dec / "trailing_bytes.yb", TokenWriter().Literals("ab").Raw({0xFF, 0xFF, 0xC0}).Container(2));
    Write(dec / "negative_unpacked.yb", TokenWriter().Literal('a').Container(-1));
    Write(dec / "corrupt_match_before_start.yb", TokenWriter().Literal('a').Long(2, 3).Container());
    Write(dec / "corrupt_negative_packed.yb", TokenWriter().Literal('a').Container(1, -1));
    WriteBothSources(dec / "corrupt_stream_ends_early", TokenWriter().Literal('a').Run(Seq(20, 0)).Container(40));
    Write(dec / "packed_text.yb", Pack(testsupport::TextBytes(3000, 1)));
    // Streams long enough for the decoder's fast loop: every token kind at its
    // edges, copies that overlap themselves, and a match before the first byte
    // amid other tokens.
    for (unsigned seed : {1u, 2u, 3u}) {
        testsupport::RandomTokens random(seed);
        const TokenWriter stream = random.Stream(4000 + 1000 * seed);
        std::string what;
        for (unsigned variant : {0u, 5u}) {
            const Bytes container = random.Variant(stream, variant, what);
            if (container.size() <= 8192) {  // fuzz/run.sh's -max_len
                Write(dec / ("random_tokens_" + std::to_string(seed) + "_" + std::to_string(variant) + ".yb"),
                      container);
            }
        }
    }

    Write(rt / "empty", {});
    Write(rt / "text", testsupport::TextBytes(3000, 2));
    Write(rt / "random", testsupport::RandomBytes(1000, 3));
    Write(rt / "zeros", testsupport::Zeros(5000));
    {
        Bytes b = testsupport::RandomBytes(300, 4);
        b.insert(b.end(), b.begin(), b.end());
        Write(rt / "block_twice", b);
    }
    // Text that the round trip grows across the window at each level it
    // uses there, so that the corpus replay reaches every level's far tables.
    for (int level = payload::kMinLevel; level <= payload::kFirstOptimalLevel; ++level) {
        std::size_t n = 1000;
        Bytes b = testsupport::TextBytes(n, unsigned(level));
        while (testsupport::GrownLevel(b.data(), b.size()) != level) b = testsupport::TextBytes(++n, unsigned(level));
        Write(rt / ("window_level" + std::to_string(level)), b);
    }
    {
        // Stubs for the PE code: both widths, with and without relocations
        // after the resources, carrying a version block; and that block alone.
        const fs::path pe = fs::path(argv[1]) / "pe";
        pe::ResourceSet s;
        s.Set(pe::ResourceName::Id(pe::kRtManifest), pe::ResourceName::Id(1), 0x409, Bytes(40, 'm'));
        s.Set(pe::ResourceName::Id(product::kPayloadResourceType),
              pe::ResourceName::Named(product::kPayloadResource<char16_t>.text), 0x409, Bytes(20, 7));
        pe::VersionBlock root{u"VS_VERSION_INFO", false, Bytes(52, 0), {}};
        pe::Put32(root.value, 0, 0xFEEF04BD);
        pe::VersionBlock table{u"041104b0", true, {}, {}};
        table.children.push_back({u"CompanyName", true, {'K', 0, 0, 0}, {}});
        root.children.push_back({u"StringFileInfo", true, {}, {table}});
        const Bytes version = pe::SerializeVersionInfo(root);
        s.Set(pe::ResourceName::Id(pe::kRtVersion), pe::ResourceName::Id(1), 0x409, version);
        Write(pe / "pe32-reloc", testsupport::MakeSyntheticPe({false, true}, s));
        Write(pe / "pe32plus", testsupport::MakeSyntheticPe({true, false}, s));
        Write(pe / "versioninfo", version);
        // A SETUP.EXE's list of the executables it replaces, in a stub and alone.
        payload::FileIdentity carried{3000, {}}, original{2900, {}};
        carried.sha256.fill(0xCC);
        original.sha256.fill(0x11);
        const Bytes originals = payload::SerializeAcceptedOriginals(carried, {original});
        s.Set(pe::ResourceName::Id(product::kPayloadResourceType),
              pe::ResourceName::Named(product::kAcceptedOriginalsResource<char16_t>.text), 0x409, originals);
        Write(pe / "pe32-originals", testsupport::MakeSyntheticPe({false, true}, s));
        Write(pe / "originals", originals);
        // A resource directory whose 65535 types all lead to one table of
        // 65535 names: 4.3e9 steps walked as a tree, refused at once when the
        // walk is bounded by what the file holds (fuzz/run.sh's max_len for
        // pe takes it whole).
        Write(pe / "fan-out",
              testsupport::MakeSyntheticPeWithSection({}, testsupport::FanOutResourceSection(65535, 65535)));
    }
    if (argc > 2) {
        // The head of a real executable: headers, tables and code.
        Bytes exe = testsupport::ReadFile(argv[2]);
        exe.resize(std::min<std::size_t>(exe.size(), 6000));
        Write(rt / "executable_head", exe);
        Write(dec / "packed_executable_head.yb", Pack(exe));
    }
    return 0;
}

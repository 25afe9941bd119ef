// Benchmark of the payload container against lz4, zlib and zstd over a corpus
// of real executables: unpacking speed memory to memory, packing speed, and
// packed sizes per file and in total. Not a test: it prints figures side by
// side and judges nothing.
//   paypack_bench [--corpus=DIR] [Google Benchmark flags]
//   PAYPACK_BENCH_CORPUS=DIR paypack_bench
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <optional>
#include <string>

#include "bench/codecs.h"
#include "bench/corpus.h"
#include "bench/heap_meter.h"
#include "payload/decoder.h"
#include "payload/format.h"
#include "payload/memory_stream.h"

namespace {

using bench::Bytes;
using bench::Codec;

std::vector<bench::CorpusFile> g_files;
std::uint64_t g_total = 0;
std::vector<std::optional<std::vector<Bytes>>> g_packed;  // per codec, per file
std::map<std::string, double> g_mbPerSecond;              // benchmark name -> MB/s

std::string Slug(const std::string& name) {
    std::string s;
    for (char c : name) {
        if (c != ' ') s += c;
    }
    return s;
}

const std::vector<Bytes>& Packed(std::size_t codec) {
    if (!g_packed[codec]) {
        std::vector<Bytes> packed;
        for (const auto& f : g_files) packed.push_back(bench::Codecs()[codec].pack(f.data));
        g_packed[codec] = std::move(packed);
    }
    return *g_packed[codec];
}

void Pack(benchmark::State& state, std::size_t codec) {
    std::vector<Bytes> packed;
    for (auto _ : state) {
        packed.clear();
        for (const auto& f : g_files) packed.push_back(bench::Codecs()[codec].pack(f.data));
    }
    g_packed[codec] = std::move(packed);
    state.SetBytesProcessed(std::int64_t(state.iterations() * g_total));
}

void Unpack(benchmark::State& state, std::size_t codec) {
    const std::vector<Bytes>& packed = Packed(codec);
    std::vector<Bytes> out(g_files.size());
    for (std::size_t i = 0; i < out.size(); ++i) out[i].resize(g_files[i].data.size());
    for (auto _ : state) {
        for (std::size_t i = 0; i < out.size(); ++i) bench::Codecs()[codec].unpack(packed[i], out[i]);
        benchmark::ClobberMemory();
    }
    for (std::size_t i = 0; i < out.size(); ++i) {
        if (out[i] != g_files[i].data) {
            state.SkipWithError(("wrong output for " + g_files[i].name).c_str());
            return;
        }
    }
    state.SetBytesProcessed(std::int64_t(state.iterations() * g_total));
}

// Keeps each benchmark's rate for the summary while the console shows the
// usual table: the median of its repetitions, or its one run.
class SummaryReporter : public benchmark::ConsoleReporter {
public:
    SummaryReporter() : ConsoleReporter(isatty(1) ? OO_Defaults : OO_Tabular) {}
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs) {
            const bool single = r.run_type == Run::RT_Iteration && r.repetitions <= 1;
            const bool median = r.run_type == Run::RT_Aggregate && r.aggregate_name == "median";
            const auto it = r.counters.find("bytes_per_second");
            if ((single || median) && it != r.counters.end() && !r.error_occurred) {
                g_mbPerSecond[r.run_name.function_name] = it->second.value / 1e6;
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }
};

// Each codec's rate, and its ratio to each reference's rate in the same run.
void PrintSpeeds(const char* title, const char* prefix, std::initializer_list<const char*> references) {
    std::printf("\n%s (MB/s, 1 MB = 10^6 bytes)\n", title);
    for (const Codec& c : bench::Codecs()) {
        const auto it = g_mbPerSecond.find(prefix + Slug(c.name));
        if (it == g_mbPerSecond.end()) continue;
        std::printf("  %-12s %9.1f", c.name.c_str(), it->second);
        for (const char* reference : references) {
            const auto ref = g_mbPerSecond.find(prefix + Slug(reference));
            if (ref != g_mbPerSecond.end()) std::printf("   %6.3fx %s", it->second / ref->second, reference);
        }
        std::printf("\n");
    }
}

std::string Megabytes(std::size_t bytes) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f MB", double(bytes) / 1e6);
    return text;
}

// The heap each packer takes for one file at a time (the input is the
// caller's and not counted; the container it returns is), as a multiple of
// the file's size: the most over the corpus, and the mean.
void PrintPackerMemory() {
    std::printf("\nPacker memory (peak heap while packing one file, as a multiple of its size)\n");
    const auto& codecs = bench::Codecs();
    auto peakFor = [&](std::size_t codec, const Bytes& input) {
        bench::ResetHeapPeak();
        const std::size_t before = bench::HeapInUse();
        codecs[codec].pack(input);
        return bench::HeapPeak() - before;
    };
    for (std::size_t c = 0; c < 2; ++c) {
        double most = 0, sum = 0;
        std::size_t mostFile = 0, mostBytes = 0;
        for (std::size_t i = 0; i < g_files.size(); ++i) {
            const std::size_t peak = peakFor(c, g_files[i].data);
            const double multiple = double(peak) / double(g_files[i].data.size());
            sum += multiple;
            if (multiple > most) most = multiple, mostFile = i, mostBytes = peak;
        }
        std::printf("  %-12s %6.2fx at most (%s for %s, %s), %.2fx on average", codecs[c].name.c_str(), most,
                    Megabytes(mostBytes).c_str(), Megabytes(g_files[mostFile].data.size()).c_str(),
                    g_files[mostFile].name.c_str(), sum / double(g_files.size()));
        // Small inputs, where fixed tables would weigh most: the first bytes of a file.
        for (const std::size_t size : {std::size_t(1000), std::size_t(16384)}) {
            const Bytes& first = g_files[0].data;
            if (first.size() < size) continue;
            const Bytes head(first.begin(), first.begin() + std::ptrdiff_t(size));
            std::printf("; %zu bytes: %.2fx", size, double(peakFor(c, head)) / double(size));
        }
        std::printf("\n");
    }
}

// The decoder's heap for the largest container, beside what it should take:
// its input (packedSize + 256 spare bytes) and the window (3 MiB, or less for
// an output that cannot reach that far).
void PrintDecoderMemory() {
    const Bytes* largest = nullptr;
    for (const Bytes& p : Packed(0)) {
        if (!largest || p.size() > largest->size()) largest = &p;
    }
    if (!largest) return;
    payload::MemorySource source(*largest);
    payload::VectorSink sink;
    sink.bytes.reserve(std::size_t(payload::LoadLE32(largest->data() + 8)));
    bench::ResetHeapPeak();
    const std::size_t before = bench::HeapInUse();
    payload::DecodePayload(source, sink);
    const std::size_t peak = bench::HeapPeak() - before;
    const std::size_t window =
        payload::DecoderWindowSize(payload::LoadLE32(largest->data() + 4), payload::LoadLE32(largest->data() + 8));
    const std::size_t expected = largest->size() - payload::kHeaderSize + payload::kSpareBytes + window;
    std::printf("\nDecoder memory: %zu bytes for a container of %zu (packedSize + 256 + window of %zu = %zu)\n", peak,
                largest->size(), window, expected);
}

void PrintSizes() {
    const auto& codecs = bench::Codecs();
    std::printf("\nPacked sizes (bytes; %% = packed / original)\n%-22s %10s", "file", "original");
    for (std::size_t c = 0; c + 1 < codecs.size(); ++c) std::printf(" %11s", codecs[c].name.c_str());
    std::printf("\n");
    std::vector<std::uint64_t> totals(codecs.size(), 0);
    for (std::size_t i = 0; i < g_files.size(); ++i) {
        std::printf("%-22s %10zu", g_files[i].name.c_str(), g_files[i].data.size());
        for (std::size_t c = 0; c + 1 < codecs.size(); ++c) {
            const std::size_t n = Packed(c)[i].size();
            totals[c] += n;
            std::printf(" %11zu", n);
        }
        std::printf("\n");
    }
    std::printf("%-22s %10llu", "total", static_cast<unsigned long long>(g_total));
    for (std::size_t c = 0; c + 1 < codecs.size(); ++c)
        std::printf(" %11llu", static_cast<unsigned long long>(totals[c]));
    std::printf("\n%-22s %10s", "ratio", "100.00%");
    for (std::size_t c = 0; c + 1 < codecs.size(); ++c)
        std::printf(" %10.2f%%", 100.0 * double(totals[c]) / double(g_total));
    for (const std::size_t reference : {std::size_t(0), std::size_t(2)}) {
        std::printf("\n%-22s %10s", ("vs " + codecs[reference].name).c_str(), "");
        for (std::size_t c = 0; c + 1 < codecs.size(); ++c) {
            std::printf(" %10.3fx", double(totals[c]) / double(totals[reference]));
        }
    }
    std::printf("\n");
}

}  // namespace

int main(int argc, char** argv) {
    std::string folder;
    if (const char* env = std::getenv("PAYPACK_BENCH_CORPUS")) folder = env;
    std::vector<char*> args;
    for (int i = 0; i < argc; ++i) {
        if (std::strncmp(argv[i], "--corpus=", 9) == 0) {
            folder = argv[i] + 9;
        } else {
            args.push_back(argv[i]);
        }
    }
    try {
        g_files = bench::LoadCorpus(folder, BENCH_CACHE_DIR);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "paypack_bench: %s\n", e.what());
        return 1;
    }
    for (const auto& f : g_files) g_total += f.data.size();
    std::printf("Corpus: %zu files, %llu bytes, from %s\n", g_files.size(), static_cast<unsigned long long>(g_total),
                folder.empty() ? BENCH_CACHE_DIR : folder.c_str());

    const auto& codecs = bench::Codecs();
    g_packed.resize(codecs.size());
    // Times are CPU times: on a machine shared with other work they vary less
    // than wall-clock times, and every codec runs on one thread.
    // Packing is slow at these levels (zstd -19 runs for many seconds): one pass each.
    for (std::size_t c = 0; c + 1 < codecs.size(); ++c) {
        benchmark::RegisterBenchmark(("Pack/" + Slug(codecs[c].name)).c_str(), Pack, c)
            ->Iterations(1)
            ->Unit(benchmark::kMillisecond);
    }
    // Unpacking: the median of five repetitions.
    for (std::size_t c = 0; c < codecs.size(); ++c) {
        benchmark::RegisterBenchmark(("Unpack/" + Slug(codecs[c].name)).c_str(), Unpack, c)
            ->Unit(benchmark::kMillisecond)
            ->Repetitions(5)
            ->ReportAggregatesOnly(true);
    }

    int n = int(args.size());
    benchmark::Initialize(&n, args.data());
    if (benchmark::ReportUnrecognizedArguments(n, args.data())) return 1;
    SummaryReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    PrintSpeeds("Unpacking, memory to memory", "Unpack/", {"lz4hc -12", "zlib -9"});
    PrintSpeeds("Packing", "Pack/", {"lz4hc -12", "zstd -19"});
    PrintSizes();
    PrintPackerMemory();
    PrintDecoderMemory();
    return 0;
}

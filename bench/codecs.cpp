/*
 * Wraps each packer the benchmark compares in a pair of plain functions and lists them in one
 * fixed table. The pack function returns a new container, and the unpack function fills a buffer
 * the caller has already sized to the original. Any library call that reports failure, or that
 * yields a length other than expected, becomes a std::runtime_error through Fail.
 */
#include "bench/codecs.h"

#include <lz4.h>
#include <lz4hc.h>
#include <zlib.h>
#include <zstd.h>

#include <cstring>
#include <stdexcept>

#include "payload/decoder.h"
#include "payload/memory_stream.h"
#include "payload/pack/encoder.h"

namespace bench {
namespace {

void Fail(const char* what) { throw std::runtime_error(what); }

// One instantiation per level, because Codec holds plain function pointers and cannot carry the
// level beside them.
template <int Level>
Bytes PaypackPack(const Bytes& in) {
    return payload::EncodePayload(in.data(), in.size(), {Level});
}

// Memory to memory through the same stream classes SETUP.EXE uses for a
// resource: a source over the container, a sink appending to a vector whose
// room is reserved up front.
void PaypackUnpack(const Bytes& packed, Bytes& out) {
    payload::MemorySource source(packed);
    payload::VectorSink sink;
    // Swapping the caller's buffer in and back out keeps its capacity, so decoding appends into
    // room already there. The clear empties it without releasing that room.
    sink.bytes.swap(out);
    sink.bytes.clear();
    payload::DecodePayload(source, sink);
    sink.bytes.swap(out);
}

Bytes Lz4Pack(const Bytes& in) {
    // The buffer is sized for the worst case, then trimmed to the n bytes written; 12 is lz4hc's
    // highest level.
    Bytes out(std::size_t(LZ4_compressBound(int(in.size()))));
    const int n = LZ4_compress_HC(reinterpret_cast<const char*>(in.data()), reinterpret_cast<char*>(out.data()),
                                  int(in.size()), int(out.size()), 12);
    if (n <= 0) Fail("LZ4_compress_HC");
    out.resize(std::size_t(n));
    return out;
}

void Lz4Unpack(const Bytes& packed, Bytes& out) {
    const int n = LZ4_decompress_safe(reinterpret_cast<const char*>(packed.data()), reinterpret_cast<char*>(out.data()),
                                      int(packed.size()), int(out.size()));
    // The result is negative on error, so any count other than the exact unpacked size is a
    // failure.
    if (n != int(out.size())) Fail("LZ4_decompress_safe");
}

Bytes ZlibPack(const Bytes& in) {
    // n goes in as the room available and comes back as the packed length.
    uLongf n = compressBound(uLong(in.size()));
    Bytes out(n);
    if (compress2(out.data(), &n, in.data(), uLong(in.size()), 9) != Z_OK) Fail("compress2");
    out.resize(n);
    return out;
}

void ZlibUnpack(const Bytes& packed, Bytes& out) {
    uLongf n = uLong(out.size());
    // A short output fails too, because out holds exactly the unpacked size.
    if (uncompress(out.data(), &n, packed.data(), uLong(packed.size())) != Z_OK || n != out.size()) Fail("uncompress");
}

Bytes ZstdPack(const Bytes& in) {
    Bytes out(ZSTD_compressBound(in.size()));
    const std::size_t n = ZSTD_compress(out.data(), out.size(), in.data(), in.size(), 19);
    if (ZSTD_isError(n)) Fail("ZSTD_compress");
    out.resize(n);
    return out;
}

void ZstdUnpack(const Bytes& packed, Bytes& out) {
    const std::size_t n = ZSTD_decompress(out.data(), out.size(), packed.data(), packed.size());
    if (ZSTD_isError(n) || n != out.size()) Fail("ZSTD_decompress");
}

Bytes CopyPack(const Bytes& in) { return in; }

// out.size() equals the packed size here, since CopyPack returns its input unchanged.
void CopyUnpack(const Bytes& packed, Bytes& out) { std::memcpy(out.data(), packed.data(), out.size()); }

}  // namespace

// Built once on the first call. bench_main relies on this order: it uses entries 0 and 2 as size
// references and never times packing for the last entry.
const std::vector<Codec>& Codecs() {
    static const std::vector<Codec> codecs = {
        {"paypack -9", PaypackPack<9>, PaypackUnpack},
        {"paypack -1", PaypackPack<1>, PaypackUnpack},
        {"lz4hc -12", Lz4Pack, Lz4Unpack},
        {"zlib -9", ZlibPack, ZlibUnpack},
        {"zstd -19", ZstdPack, ZstdUnpack},
        {"memcpy", CopyPack, CopyUnpack},
    };
    return codecs;
}

}  // namespace bench

// payinfo: decodes a payload container and writes the record that SETUP.EXE
// embeds beside it (decoded size and CRC-32, see payload/payload_info.h).
//
//   payinfo CONTAINER INFO_OUT [--expect ORIGINAL]
//
// With --expect, the decoded bytes must equal ORIGINAL: the build then refuses
// a container that does not give back the executable it was packed from.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "payload/checksum.h"
#include "payload/decoder.h"
#include "payload/memory_stream.h"
#include "payload/payload_info.h"

namespace {

bool ReadFile(const char* path, std::vector<std::uint8_t>& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

int Usage() {
    std::fprintf(stderr, "usage: payinfo CONTAINER INFO_OUT [--expect ORIGINAL]\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3 && !(argc == 5 && std::strcmp(argv[3], "--expect") == 0)) return Usage();

    std::vector<std::uint8_t> container;
    if (!ReadFile(argv[1], container)) {
        std::fprintf(stderr, "payinfo: cannot read %s\n", argv[1]);
        return 1;
    }
    payload::MemorySource source(container);
    payload::VectorSink decoded;
    try {
        payload::DecodePayload(source, decoded);
    } catch (const base::Exception& e) {
        std::fprintf(stderr, "payinfo: %s does not decode: %s\n", argv[1], e.message().c_str());
        return 1;
    }
    if (argc == 5) {
        std::vector<std::uint8_t> original;
        if (!ReadFile(argv[4], original)) {
            std::fprintf(stderr, "payinfo: cannot read %s\n", argv[4]);
            return 1;
        }
        if (original != decoded.bytes) {
            std::fprintf(stderr, "payinfo: %s decodes to %zu bytes that differ from %s (%zu bytes)\n", argv[1],
                         decoded.bytes.size(), argv[4], original.size());
            return 1;
        }
    }
    const payload::PayloadInfo info{decoded.bytes.size(), payload::Crc32(decoded.bytes.data(), decoded.bytes.size())};
    const auto record = payload::SerializePayloadInfo(info);
    std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(record.data()), std::streamsize(record.size()));
    out.close();
    if (!out) {
        std::fprintf(stderr, "payinfo: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}

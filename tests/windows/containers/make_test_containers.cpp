// Writes the containers that the Windows extraction tests carry as resources,
// each with its info record (payload/payload_info.h), into one folder:
//
//   good     a few hundred KiB through every token kind
//   large    over 6 MiB (several 1 MiB blocks reach the file), compact
//   short    good, cut short: the header announces more than the resource holds
//   corrupt  a match that reaches before the first byte
//   badcrc   good with a CRC that does not match its bytes
//   badsize  good with a size one byte off
//   noinfo   good without an info record (written as the container only)
//   original.bin       an executable that good replaces
//   checked.originals  the AcceptedOriginals record (payload/originals.h) of
//                      good: what it decodes to, and original.bin
//   garbled.originals  a record one byte short
//
//   make_test_containers OUT_DIR
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "payload/decoder.h"
#include "payload/memory_stream.h"
#include "payload/originals.h"
#include "payload/payload_info.h"
#include "tests/support/token_writer.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

class Random {  // xorshift32: the same containers on every build
public:
    std::uint32_t Next() {
        state_ ^= state_ << 13;
        state_ ^= state_ >> 17;
        state_ ^= state_ << 5;
        return state_;
    }
    unsigned Below(unsigned n) { return Next() % n; }
    Bytes Block(std::size_t n) {
        Bytes b(n);
        for (auto& x : b) x = std::uint8_t(Next());
        return b;
    }

private:
    std::uint32_t state_ = 0x2545F491;
};

unsigned Distance(Random& rnd, std::size_t produced, unsigned limit) {
    const auto most = unsigned(std::min<std::size_t>(produced, limit));
    return 1 + rnd.Below(most);
}

testsupport::TokenWriter Good() {
    Random rnd;
    testsupport::TokenWriter w;
    w.Run(rnd.Block(40));
    while (w.Produced() < 300 * 1024) {
        switch (rnd.Below(5)) {
            case 0: w.Literal(std::uint8_t(rnd.Next())); break;
            case 1: w.Run(rnd.Block(9 + rnd.Below(32))); break;
            case 2: w.Short(Distance(rnd, w.Produced(), 32), 2 + rnd.Below(3)); break;
            case 3: w.Middle(Distance(rnd, w.Produced(), 1024), 3 + rnd.Below(16)); break;
            default: {
                static const unsigned kLengths[] = {3, 100, 255, 256, 1024, 4096};
                w.Long(Distance(rnd, w.Produced(), 16384), kLengths[rnd.Below(6)]);
            }
        }
    }
    return w;
}

testsupport::TokenWriter Large() {
    Random rnd;
    testsupport::TokenWriter w;
    while (w.Produced() < 6 * 1024 * 1024 + 12345) {
        for (int i = 0; i < 4; ++i) w.Run(rnd.Block(40));
        w.Long(Distance(rnd, w.Produced(), 16384), 4096);
    }
    return w;
}

bool Write(const std::string& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return bool(out);
}

payload::PayloadInfo Describe(const Bytes& container) {
    payload::MemorySource source(container);
    return payload::DescribePayload(source);
}

Bytes Decoded(const Bytes& container) {
    payload::MemorySource source(container);
    payload::VectorSink sink;
    payload::DecodePayload(source, sink);
    return sink.bytes;
}

Bytes Record(const payload::PayloadInfo& info) {
    const auto r = payload::SerializePayloadInfo(info);
    return Bytes(r.begin(), r.end());
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_test_containers OUT_DIR\n");
        return 2;
    }
    const std::string dir = std::string(argv[1]) + "/";

    const Bytes good = Good().Container();
    const payload::PayloadInfo goodInfo = Describe(good);
    const Bytes large = Large().Container();

    Bytes shortened(good.begin(), good.end() - 100);

    testsupport::TokenWriter bad;
    bad.Literal('M').Literal('Z').Literal(0x90).Long(100, 10);
    const Bytes corrupt = bad.Container();

    payload::PayloadInfo badCrc = goodInfo;
    badCrc.crc ^= 0x00010000;
    payload::PayloadInfo badSize = goodInfo;
    badSize.size += 1;

    Random other;
    other.Next();
    const Bytes original = other.Block(7000);
    const Bytes goodGame = Decoded(good);
    const Bytes checked = payload::SerializeAcceptedOriginals(payload::IdentityOf(goodGame.data(), goodGame.size()),
                                                              {payload::IdentityOf(original.data(), original.size())});
    const Bytes garbled(checked.begin(), checked.end() - 1);

    const bool ok = Write(dir + "original.bin", original) && Write(dir + "checked.originals", checked) &&
                    Write(dir + "garbled.originals", garbled) && Write(dir + "good.yb", good) &&
                    Write(dir + "good.info", Record(goodInfo)) && Write(dir + "large.yb", large) &&
                    Write(dir + "large.info", Record(Describe(large))) && Write(dir + "short.yb", shortened) &&
                    Write(dir + "short.info", Record(goodInfo)) && Write(dir + "corrupt.yb", corrupt) &&
                    Write(dir + "corrupt.info", Record({13, 0})) && Write(dir + "badcrc.info", Record(badCrc)) &&
                    Write(dir + "badsize.info", Record(badSize));
    if (!ok) {
        std::fprintf(stderr, "make_test_containers: cannot write into %s\n", argv[1]);
        return 1;
    }
    return 0;
}

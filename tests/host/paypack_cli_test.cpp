// paypack as a user runs it: the real binary, real files, real failures.
#include <gtest/gtest.h>
#include <pty.h>
#include <sys/mount.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <thread>

#include "base/utf.h"
#include "payload/checksum.h"
#include "payload/decoder.h"
#include "payload/format.h"
#include "payload/memory_stream.h"
#include "payload/originals.h"
#include "payload/pack/encoder.h"
#include "payload/payload_info.h"
#include "pe/image.h"
#include "pe/resources.h"
#include "pe/rewrite.h"
#include "pe/version_info.h"
#include "product/names.h"
#include "tests/support/posix_process.h"
#include "tests/support/sample_data.h"
#include "tests/support/synthetic_pe.h"
#include "tests/support/token_writer.h"

namespace {

namespace fs = std::filesystem;
using namespace testsupport;

// The file is opened in binary with truncation, so an existing file is replaced whole rather than
// overwritten only in part.
void WriteFile(const fs::path& p, const Bytes& b) {
    std::ofstream f(p, std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
}

// Takes the first argument by value, so the caller's bytes stay as they were and the joined bytes
// are returned in the copy.
Bytes Concat2(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Packs with the default options. The tests expect paypack, run without a level flag, to write
// exactly these bytes.
Bytes Pack(const Bytes& input) { return payload::EncodePayload(input.data(), input.size()); }

// Decodes a whole container in memory with the library decoder. Any decoding error propagates as
// the decoder's exception.
Bytes Unpack(const Bytes& container) {
    payload::MemorySource source(container);
    payload::VectorSink sink;
    payload::DecodePayload(source, sink);
    return sink.bytes;
}

// Returns the bare names of the entries directly in dir. A set is used so that two listings
// compare equal regardless of the order the directory returns.
std::set<std::string> Listing(const fs::path& dir) {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.insert(e.path().filename().string());
    return names;
}

// A failure says one line on stderr, prefixed with the program's name.
void ExpectOneLineError(const PosixResult& r, const std::string& part) {
    EXPECT_EQ(r.exitCode, 1);
    // rfind at position 0 returns 0 only when the text starts with the prefix, so this is a prefix
    // test.
    EXPECT_EQ(r.err.rfind("paypack: ", 0), 0u) << r.err;
    // Exactly one newline, and it must be the last character, so the message is one complete line
    // with nothing after it.
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    EXPECT_FALSE(r.err.empty() || r.err.back() != '\n') << r.err;
    EXPECT_NE(r.err.find(part), std::string::npos) << "stderr: " << r.err << "\nwanted: " << part;
}

// Each test runs in a fresh directory under /tmp with two folders. "work" is the program's working
// directory, where its inputs and outputs live. "io" holds the captured streams and any
// standard-input file, so they never appear in listings of work.
class PaypackCli : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/paypack-cli.XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        root_ = pattern;
        work_ = root_ / "work";
        io_ = root_ / "io";
        fs::create_directories(work_);
        fs::create_directories(io_);
    }
    void TearDown() override {
        // A tmpfs mounted by a test is detached lazily before remove_all walks the tree.
        if (!mounted_.empty()) ::umount2(mounted_.c_str(), MNT_DETACH);
        fs::remove_all(root_);
    }

    // Every run uses the built paypack binary in work, with its output captured under io.
    PosixCommand CommandFor(std::vector<std::string> args) {
        PosixCommand s;
        s.program = PAYPACK_EXE;
        s.args = std::move(args);
        s.cwd = work_;
        s.captureDir = io_;
        return s;
    }
    PosixResult Run(std::vector<std::string> args) { return PosixProcess(CommandFor(std::move(args))).Wait(); }
    // Standard input comes from a file in io. Because io is outside work, the input file never
    // shows up in listings of work.
    PosixResult RunWithStdin(std::vector<std::string> args, const Bytes& input) {
        WriteFile(io_ / "stdin", input);
        PosixCommand s = CommandFor(std::move(args));
        s.stdinPath = (io_ / "stdin").string();
        return PosixProcess(s).Wait();
    }
    fs::path In(const std::string& name) const { return work_ / name; }
    Bytes Read(const std::string& name) const { return ReadFile(work_ / name); }

    // A game executable and two older versions that it replaces, each the
    // stub with a text tail: written as game.exe, old.exe and older.exe.
    struct Versions {
        Bytes game, old, older;
    };
    // The tails differ in seed and length, so the three files differ in size and digest. The stub
    // at their head makes each one parse as a Windows executable.
    Versions WriteVersions() const {
        const Bytes stub = ReadFile(PAYPACK_STUB_FILE);
        Versions v{Concat2(stub, TextBytes(30000, 1)), Concat2(stub, TextBytes(29000, 2)),
                   Concat2(stub, TextBytes(28000, 3))};
        WriteFile(In("game.exe"), v.game);
        WriteFile(In("old.exe"), v.old);
        WriteFile(In("older.exe"), v.older);
        return v;
    }

    // Runs that must fail: each says its one line and leaves the folder as it was.
    struct Failure {
        std::vector<std::string> args;
        std::string message;
    };
    // Every run is compared with the listing taken before the first one. A file left behind by one
    // failure therefore also fails the checks of every later run.
    void ExpectFailuresLeaveNothing(const std::vector<Failure>& failures) {
        const auto before = Listing(work_);
        for (const Failure& f : failures) {
            std::string joined;
            for (const auto& a : f.args) joined += a + " ";
            SCOPED_TRACE(joined);
            ExpectOneLineError(Run(f.args), f.message);
            EXPECT_EQ(Listing(work_), before);
        }
    }

    // root_ is the whole temporary tree that TearDown removes. mounted_ is non-empty only after a
    // test has mounted a tmpfs under it.
    fs::path root_, work_, io_;
    std::string mounted_;
};

// Pack with the default name, remove the original, unpack with the default
// name: the same bytes, and nothing else left in the folder.
TEST_F(PaypackCli, RoundTripsThroughFiles) {
    struct Case {
        const char* name;
        Bytes data;
    };
    const Case cases[] = {
        {"empty", {}},
        {"zeros", Zeros(3 * 1024 * 1024 + 5)},
        {"text", TextBytes(200 * 1024, 1)},
        {"random", RandomBytes(100 * 1024, 2)},
    };
    for (const Case& c : cases) {
        // -1 and -9 are packing levels, and -c names packing as the mode. Every combination must
        // still derive the same .yb name.
        for (const char* level : {"-1", "-9", "-c"}) {
            SCOPED_TRACE(std::string(c.name) + " " + level);
            WriteFile(In("in.bin"), c.data);
            const PosixResult packed = Run({level, "in.bin"});
            ASSERT_EQ(packed.exitCode, 0) << packed.err;
            // Packing keeps the original: the only change is the container added beside it.
            EXPECT_EQ(Listing(work_), (std::set<std::string>{"in.bin", "in.bin.yb"}));
            // The container is what the decoder library reads back.
            EXPECT_TRUE(Unpack(Read("in.bin.yb")) == c.data);
            fs::remove(In("in.bin"));
            // With no OUT, -d strips the .yb suffix to name the output, so in.bin.yb gives back
            // in.bin.
            const PosixResult unpacked = Run({"-d", "in.bin.yb"});
            ASSERT_EQ(unpacked.exitCode, 0) << unpacked.err;
            EXPECT_TRUE(Read("in.bin") == c.data);
            // Unpacking keeps the container too, so both names are present again.
            EXPECT_EQ(Listing(work_), (std::set<std::string>{"in.bin", "in.bin.yb"}));
            fs::remove(In("in.bin"));
            fs::remove(In("in.bin.yb"));
        }
    }
}

TEST_F(PaypackCli, RoundTripsRealExecutables) {
    const auto files = RealExecutables(2, 3 * 1024 * 1024);
    if (files.empty()) GTEST_SKIP() << "no Wine DLLs and no /usr/bin programs on this machine";
    for (const auto& path : files) {
        SCOPED_TRACE(path.string());
        const Bytes data = ReadFile(path);
        WriteFile(In("prog"), data);
        ASSERT_EQ(Run({"prog", "prog.yb"}).exitCode, 0);
        // -t decodes the container without writing a file. The listing is not checked here, but
        // the later removals name only the three files.
        ASSERT_EQ(Run({"-t", "prog.yb"}).exitCode, 0);
        ASSERT_EQ(Run({"-d", "prog.yb", "back"}).exitCode, 0);
        EXPECT_TRUE(Read("back") == data);
        // The container must be smaller than the executable, which fails if the pack only copied
        // literals.
        EXPECT_LT(Read("prog.yb").size(), data.size());
        for (const char* f : {"prog", "prog.yb", "back"}) fs::remove(In(f));
    }
}

TEST_F(PaypackCli, StandardInputAndOutput) {
    const Bytes data = TextBytes(50 * 1024, 3);
    const Bytes container = Pack(data);
    // "-" in: the default OUT is standard output.
    for (auto args : {std::vector<std::string>{"-"}, {"-c", "-", "-"}}) {
        const PosixResult r = RunWithStdin(args, data);
        ASSERT_EQ(r.exitCode, 0) << r.err;
        EXPECT_TRUE(Bytes(r.out.begin(), r.out.end()) == container);
    }
    for (auto args : {std::vector<std::string>{"-d", "-"}, {"-d", "-", "-"}}) {
        const PosixResult r = RunWithStdin(args, container);
        ASSERT_EQ(r.exitCode, 0) << r.err;
        EXPECT_TRUE(Bytes(r.out.begin(), r.out.end()) == data);
    }
    // Mixed: a file to standard output, standard input to a file.
    WriteFile(In("in.bin"), data);
    // A file in and "-" out: the container goes to standard output, and no file is created, as the
    // final listing shows.
    PosixResult r = Run({"in.bin", "-"});
    EXPECT_TRUE(Bytes(r.out.begin(), r.out.end()) == container);
    r = RunWithStdin({"-d", "-", "out.bin"}, container);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_TRUE(Read("out.bin") == data);
    EXPECT_EQ(Listing(work_), (std::set<std::string>{"in.bin", "out.bin"}));
}

TEST_F(PaypackCli, ExistingOutputNeedsForce) {
    const Bytes data = TextBytes(10000, 4);
    WriteFile(In("in.bin"), data);
    // A three-byte file blocks the derived name. Without -f, packing refuses and leaves those
    // three bytes as they were.
    WriteFile(In("in.bin.yb"), {1, 2, 3});
    ExpectOneLineError(Run({"in.bin"}), "in.bin.yb: already exists (use -f to overwrite)");
    EXPECT_EQ(Read("in.bin.yb"), (Bytes{1, 2, 3}));
    ASSERT_EQ(Run({"-f", "in.bin"}).exitCode, 0);
    EXPECT_TRUE(Unpack(Read("in.bin.yb")) == data);

    WriteFile(In("in.bin"), {9});
    // Unpacking follows the same rule for its derived name: the one-byte in.bin survives until -f
    // is given.
    ExpectOneLineError(Run({"-d", "in.bin.yb"}), "in.bin: already exists");
    EXPECT_EQ(Read("in.bin"), Bytes{9});
    ASSERT_EQ(Run({"-d", "-f", "in.bin.yb"}).exitCode, 0);
    EXPECT_TRUE(Read("in.bin") == data);
    EXPECT_EQ(Listing(work_), (std::set<std::string>{"in.bin", "in.bin.yb"}));
}

TEST_F(PaypackCli, TestChecksDecodingAndSize) {
    const Bytes data = TextBytes(30000, 5);
    WriteFile(In("good.yb"), Pack(data));
    PosixResult r = Run({"-t", "good.yb"});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.err, "paypack: good.yb: OK, 30000 bytes\n");
    EXPECT_EQ(Run({"-t", "-q", "good.yb"}).err, "");

    // unpackedSize one short: the last token passes it and is decoded whole,
    // so the output disagrees with the header.
    Bytes surplus = Pack(data);
    payload::StoreLE32(surplus.data() + 8, 29999);
    WriteFile(In("surplus.yb"), surplus);
    ExpectOneLineError(Run({"-t", "surplus.yb"}), "surplus.yb: decodes to 30000 bytes but its header says 29999");

    Bytes negative = Pack(data);
    // With unpackedSize at -1, the limit is reached before any token is read. The message reports
    // 0 stream bytes used out of packedSize, which is the file size less the 16-byte header.
    payload::StoreLE32(negative.data() + 8, -1);
    WriteFile(In("negative.yb"), negative);
    ExpectOneLineError(Run({"-t", "negative.yb"}),
                       "its header's unpackedSize (-1) is reached before the end of its stream (the tokens took 0 of "
                       "the " +
                           std::to_string(negative.size() - 16) + " bytes its header gives)");
}

TEST_F(PaypackCli, ListShowsHeaderFieldsAndRatio) {
    const Bytes container = Pack(TextBytes(20000, 6));
    WriteFile(In("c.yb"), container);
    PosixResult r = Run({"-l", "c.yb"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // packedSize is the container less its 16-byte header. The ratio divides the whole container,
    // header included, by the 20000 input bytes; for example, an 8000-byte container prints
    // 40.00%.
    const std::string packed = std::to_string(container.size() - 16);
    char ratio[32];
    std::snprintf(ratio, sizeof ratio, "%.2f%%", 100.0 * double(container.size()) / 20000);
    for (const std::string& line :
         {std::string("bytes 0-3     59 42 83 03  (tag \"YB\")"), "packedSize    " + packed,
          std::string("unpackedSize  20000"), std::string("bytes 12-15   0"),
          "container     " + std::to_string(container.size()) + " bytes\n", "ratio         " + std::string(ratio)}) {
        EXPECT_NE(r.out.find(line), std::string::npos) << r.out << "\nwanted: " << line;
    }
    // The decoding is timed: bytes, seconds and speed.
    const std::regex timed("decoding      20000 bytes, [0-9]+\\.[0-9]{3} s, [0-9]+\\.[0-9] MB/s\n");
    EXPECT_TRUE(std::regex_search(r.out, timed)) << r.out;
    // A container that does not decode whole: the listing, then one line on
    // stderr and exit status 1.
    Bytes cut(container.begin(), container.begin() + 100);
    cut[0] = 'Q';
    WriteFile(In("cut.yb"), cut);
    r = Run({"-l", "cut.yb"});
    ExpectOneLineError(r, "cut.yb: ストリームからの読み込みエラー (the container is shorter than its header says)");
    EXPECT_NE(r.out.find("the file holds only 100: truncated"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("tag is not \"YB\""), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("\ndecoding      fails\n"), std::string::npos) << r.out;
    Bytes corrupt = container;
    corrupt[17] = 0xC0;  // first token: a long match before the first byte
    // Setting the top bit of the flag byte at offset 16, together with 0xC0 at offset 17, makes
    // the first token the long match that the comment above describes.
    corrupt[16] |= 0x80;
    WriteFile(In("corrupt.yb"), corrupt);
    r = Run({"-l", "corrupt.yb"});
    ExpectOneLineError(r, "corrupt.yb: 圧縮データが壊れています");
    EXPECT_NE(r.out.find("\ndecoding      fails\n"), std::string::npos) << r.out;
    // Header from standard input; its size is unknown and not reported, the
    // rest of the container follows it through the pipe.
    r = RunWithStdin({"-l", "-"}, container);
    EXPECT_NE(r.out.find("unpackedSize  20000"), std::string::npos) << r.out;
    EXPECT_TRUE(std::regex_search(r.out, timed)) << r.out;
}

TEST_F(PaypackCli, HelpVersionQuietVerbose) {
    for (const char* flag : {"-h", "--help"}) {
        const PosixResult r = Run({flag});
        EXPECT_EQ(r.exitCode, 0);
        EXPECT_NE(r.out.find("usage:"), std::string::npos);
        EXPECT_NE(r.out.find("OUT defaults to IN without its\n"), std::string::npos);
    }
    // -h answers a line that parses, whatever mode and names it also gives.
    const PosixResult mixed = Run({"-d", "-h", "missing.yb", "out", "more"});
    EXPECT_EQ(mixed.exitCode, 0);
    EXPECT_EQ(mixed.out, Run({"-h"}).out);
    // An unknown option is still an error even with -h present, so -h only answers a line that
    // parses.
    ExpectOneLineError(Run({"-h", "--bogus"}), "unknown option --bogus");
    for (const char* flag : {"-V", "--version"}) {
        const PosixResult r = Run({flag});
        EXPECT_EQ(r.exitCode, 0);
        // The version line is fixed text followed by a single newline.
        EXPECT_EQ(r.out, "paypack 1.0.0\n");
    }
    WriteFile(In("in.bin"), TextBytes(5000, 7));
    // -q removes the report from stderr for packing and unpacking alike.
    PosixResult r = Run({"-q", "in.bin"});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.err, "");
    r = Run({"-d", "-q", "in.bin.yb", "out"});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.err, "");
    // -v adds the level and the speed to the packing report. The plain report below has the same
    // sizes but no MB/s.
    r = Run({"-v", "-1", "-f", "in.bin"});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_NE(r.err.find("in.bin -> in.bin.yb: 5000 -> "), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("level 1"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("MB/s"), std::string::npos) << r.err;
    r = Run({"in.bin", "plain.yb"});
    EXPECT_EQ(r.err.rfind("paypack: in.bin -> plain.yb: 5000 -> ", 0), 0u) << r.err;
    EXPECT_EQ(r.err.find("MB/s"), std::string::npos) << r.err;
    // Unpacking and testing: -v adds the container's size, the ratio and the time.
    const std::string container = std::to_string(Read("plain.yb").size());
    char ratio[32];
    std::snprintf(ratio, sizeof ratio, "%.2f%%", 100.0 * double(Read("plain.yb").size()) / 5000);
    // The tail shared by -d -v and -t -v: output size, container size, and container divided by
    // output as a percentage; for example, 1500 bytes from 5000 prints 30.00%.
    const std::string tail = "5000 bytes, from " + container + " bytes (" + ratio + "), ";
    const std::regex timing("[0-9]+\\.[0-9]{3} s, [0-9]+\\.[0-9] MB/s\n$");
    r = Run({"-d", "-v", "plain.yb", "back"});
    EXPECT_EQ(r.err.rfind("paypack: plain.yb -> back: " + tail, 0), 0u) << r.err;
    EXPECT_TRUE(std::regex_search(r.err, timing)) << r.err;
    r = Run({"-t", "-v", "plain.yb"});
    EXPECT_EQ(r.err.rfind("paypack: plain.yb: OK, " + tail, 0), 0u) << r.err;
    EXPECT_TRUE(std::regex_search(r.err, timing)) << r.err;
    // Without -v the unpacking report stops at the output size.
    r = Run({"-d", "-f", "plain.yb", "back"});
    EXPECT_EQ(r.err, "paypack: plain.yb -> back: 5000 bytes\n");
}

// The usage text is spelled once, in the program: the reference shows it
// whole, in the block after "`paypack -h` prints".
TEST_F(PaypackCli, UsageInTheDocsIsTheProgramsOwn) {
    const Bytes doc = ReadFile(PAYPACK_DOC);
    const std::string text(doc.begin(), doc.end());
    const std::size_t intro = text.find("`paypack -h` prints");
    ASSERT_NE(intro, std::string::npos);
    const std::size_t open = text.find("```\n", intro);
    ASSERT_NE(open, std::string::npos);
    // The search starts at open + 4 to skip the opening fence and its newline. A closing fence
    // needs a newline on each side.
    const std::size_t close = text.find("\n```\n", open + 4);
    ASSERT_NE(close, std::string::npos);
    const PosixResult r = Run({"-h"});
    ASSERT_EQ(r.exitCode, 0);
    // close + 1 keeps the newline before the closing fence, so the block must end exactly as the
    // -h output does, final newline included.
    EXPECT_EQ(text.substr(open + 4, close + 1 - (open + 4)), r.out);
}

// Every failure: exit 1, one line on stderr, and the folder as it was (no
// OUT, no temporary file).
TEST_F(PaypackCli, FailuresLeaveNothingBehind) {
    const Bytes text = TextBytes(40000, 8);
    WriteFile(In("in.bin"), text);
    WriteFile(In("good.yb"), Pack(text));
    Bytes corrupt = Pack(text);
    corrupt[17] = 0xC0;  // first token: a long match before the first byte
    corrupt[16] |= 0x80;
    WriteFile(In("corrupt.yb"), corrupt);
    // Decodes past the first flushes, then runs out of tokens.
    Bytes late = Pack(Concat2(Zeros(3 * 1024 * 1024), text));
    // The header is raised by one byte. Output has already been written by the time the tokens run
    // out, so this checks that a partial OUT is removed as well.
    payload::StoreLE32(late.data() + 8, payload::LoadLE32(late.data() + 8) + 1);
    WriteFile(In("late.yb"), late);
    const Bytes good = Pack(text);
    // trunc.yb lacks the last stream byte. short.yb keeps only 15 of the 16 header bytes.
    WriteFile(In("trunc.yb"), Bytes(good.begin(), good.end() - 1));
    WriteFile(In("short.yb"), Bytes(good.begin(), good.begin() + 15));
    fs::create_directory(In("dir"));
    {  // 2 GiB and one byte, sparse: refused before it is read.
        std::ofstream(In("huge.bin")).close();
        // resize_file makes a sparse file of INT32_MAX + 1 bytes, one more than a container may
        // hold, without writing any data.
        fs::resize_file(In("huge.bin"), std::uintmax_t(INT32_MAX) + 1);
    }
    ExpectFailuresLeaveNothing({
        {{"missing.bin"}, "missing.bin: No such file or directory"},
        {{"-d", "missing.yb", "out"}, "missing.yb: No such file or directory"},
        {{"dir"}, "dir: is a directory"},
        {{"-x", "in.bin"}, "unknown option -x (see paypack -h)"},
        {{"--bogus", "in.bin"}, "unknown option --bogus"},
        {{}, "no input file"},
        {{"-q"}, "no input file"},
        {{"in.bin", "out", "more"}, "too many file names"},
        {{"-t", "good.yb", "out"}, "too many file names"},
        {{"-d", "in.bin"}, "in.bin: name does not end in .yb; give OUT"},
        {{"-d", "-t", "good.yb"}, "-t cannot be combined"},
        {{"-l", "-c", "good.yb"}, "-c cannot be combined"},
        {{"-d", "corrupt.yb", "out"}, "corrupt.yb: 圧縮データが壊れています"},
        {{"-t", "corrupt.yb"}, "corrupt.yb: 圧縮データが壊れています"},
        {{"-d", "late.yb", "out"}, "late.yb: 圧縮データが壊れています"},
        {{"-d", "trunc.yb", "out"}, "trunc.yb: ストリームからの読み込みエラー (the container is shorter"},
        {{"-d", "short.yb", "out"}, "short.yb: ストリームからの読み込みエラー"},
        {{"-l", "short.yb"}, "short.yb: ストリームからの読み込みエラー (shorter than the 16-byte header)"},
        {{"in.bin", "good.yb"}, "good.yb: already exists"},
        {{"in.bin", "nodir/out.yb"}, "nodir/out.yb: No such file or directory"},
        {{"huge.bin"}, "huge.bin: 2147483648 bytes is too large to pack: a container holds at most 2147483647"},
    });
}

// Containers that do not decode whole, each with the words of its refusal:
// the one rule of every mode that decodes (-d, -t, -l, -s --container, -i).
struct NotWhole {
    std::string file;
    Bytes container;
    std::string why;  // after "FILE: "
};
// Builds six containers from one pack of data, each breaking the decode-whole rule in its own way:
// unpackedSize too small, the stream cut short, unpackedSize too large, a hand-made stream whose
// last token passes its header, bytes after the container, and a packedSize grown to take those
// bytes in.
std::vector<NotWhole> NotWholeContainers(const Bytes& data) {
    const Bytes good = Pack(data);
    const std::int32_t packed = payload::LoadLE32(good.data() + 4), size = std::int32_t(data.size());
    const std::string stream = std::to_string(packed);
    Bytes twoThirds = good;
    // size / 3 * 2: for 40000 bytes this is 13333 × 2 = 26666, reached long before the stream
    // ends.
    payload::StoreLE32(twoThirds.data() + 8, size / 3 * 2);
    Bytes larger = good;
    // One byte more than the stream gives, so the tokens run out first. The expected reason is the
    // decoder's own corrupt-data message.
    payload::StoreLE32(larger.data() + 8, size + 1);
    // The last token a match that passes a header one byte short.
    TokenWriter tokens;
    // Runs of 40 literal bytes cover the data, leaving out any tail under 40, and one short match
    // ends the stream. Produced counts every byte, and the header is given one fewer.
    for (std::size_t at = 0; at + 40 <= data.size(); at += 40)
        tokens.Run(Bytes(data.begin() + std::ptrdiff_t(at), data.begin() + std::ptrdiff_t(at + 40)));
    tokens.Short(1, 4);
    const auto produced = std::int32_t(tokens.Produced());
    Bytes trailing = good;
    // Three bytes follow the container while packedSize is unchanged, so the file is longer than
    // its header says.
    trailing.insert(trailing.end(), {1, 2, 3});
    Bytes unread = trailing;
    // packedSize grown by 3 to take those bytes in. unpackedSize is then reached with 3 stream
    // bytes still unread, which the message reports.
    payload::StoreLE32(unread.data() + 4, packed + 3);
    return {
        {"two-thirds.yb", twoThirds,
         "its header's unpackedSize (" + std::to_string(size / 3 * 2) +
             ") is reached before the end of its stream (the tokens took "},
        {"cut.yb", Bytes(good.begin(), good.end() - 7),
         "ストリームからの読み込みエラー (the container is shorter than its header says)"},
        {"larger.yb", larger, payload::ECorruptData().message()},
        {"smaller.yb", tokens.Container(produced - 1),
         "decodes to " + std::to_string(produced) + " bytes but its header says " + std::to_string(produced - 1)},
        {"trailing.yb", trailing, "3 bytes follow the container (its header gives 16 + " + stream + " bytes)"},
        {"unread.yb", unread,
         "its header's unpackedSize (" + std::to_string(size) +
             ") is reached before the end of its stream (the tokens took " + stream + " of the " +
             std::to_string(packed + 3) + " bytes its header gives)"},
    };
}

// -t, -l and -d hold a container to the rule: exit status 1, the reason in
// one line, no OUT (an existing one as it was). Through a pipe too.
TEST_F(PaypackCli, ContainerModesRefuseWhatDoesNotDecodeWhole) {
    // Every bad container is tried four ways: -t, -l, -d to a new OUT, and -d -f over an existing
    // file, which must keep its three bytes.
    const auto containers = NotWholeContainers(TextBytes(40000, 12));
    WriteFile(In("existing"), {4, 5, 6});
    std::vector<Failure> failures;
    for (const NotWhole& c : containers) {
        WriteFile(In(c.file), c.container);
        for (std::vector<std::string> args : {std::vector<std::string>{"-t", c.file},
                                              {"-l", c.file},
                                              {"-d", c.file, "out"},
                                              {"-d", "-f", c.file, "existing"}})
            failures.push_back({args, c.file + ": " + c.why});
    }
    ExpectFailuresLeaveNothing(failures);
    EXPECT_EQ(Read("existing"), (Bytes{4, 5, 6}));
    for (const NotWhole& c : containers) {
        SCOPED_TRACE(c.file + " through a pipe");
        for (std::vector<std::string> args : {std::vector<std::string>{"-t", "-"}, {"-d", "-", "out"}}) {
            // Through a pipe, the name in the message becomes (stdin), and the reason is the same
            // as for a file.
            ExpectOneLineError(RunWithStdin(args, c.container), "(stdin): " + c.why);
            EXPECT_FALSE(fs::exists(In("out")));
        }
    }
}

// A full disk: a 64 KiB tmpfs (needs root to mount).
TEST_F(PaypackCli, FullDiskLeavesNothingBehind) {
    const fs::path full = root_ / "full";
    fs::create_directory(full);
    // Mounting needs privileges. Without them the test is skipped, and mounted_ stays empty, so
    // TearDown unmounts nothing.
    if (::mount("tmpfs", full.c_str(), "tmpfs", 0, "size=64k") != 0) {
        GTEST_SKIP() << "cannot mount a tmpfs here (needs root): " << std::strerror(errno);
    }
    mounted_ = full.string();
    // 300 KiB of random bytes barely compress, so both the container and the unpacked file outgrow
    // the 64 KiB tmpfs partway through writing.
    const Bytes random = RandomBytes(300 * 1024, 9);
    WriteFile(In("random.bin"), random);
    WriteFile(In("random.yb"), Pack(random));
    for (auto args : {std::vector<std::string>{"random.bin", (full / "out.yb").string()},
                      {"-d", "random.yb", (full / "out.bin").string()}}) {
        ExpectOneLineError(Run(args), "ストリームへの書き込みエラー (No space left on device)");
        // The temporary file is removed too, leaving the tmpfs empty.
        EXPECT_TRUE(Listing(full).empty());
    }
}

TEST_F(PaypackCli, FullStandardOutput) {
    const Bytes text = TextBytes(20000, 10);
    WriteFile(In("in.bin"), text);
    WriteFile(In("in.yb"), Pack(text));
    for (auto args : {std::vector<std::string>{"in.bin", "-"}, {"-d", "in.yb", "-"}, {"-l", "in.yb"}}) {
        PosixCommand s = CommandFor(args);
        // Every write to /dev/full fails for lack of space. Each mode that writes to standard
        // output must report this against (stdout).
        s.stdoutPath = "/dev/full";
        const PosixResult r = PosixProcess(s).Wait();
        ExpectOneLineError(r, "(stdout): ");
        EXPECT_NE(r.err.find("No space left on device"), std::string::npos) << r.err;
    }
}

TEST_F(PaypackCli, RefusesToWriteAContainerToATerminal) {
    int master = -1, slave = -1;
    // openpty gives a terminal pair. The slave end becomes the child's standard output, so paypack
    // sees a terminal there.
    ASSERT_EQ(::openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    WriteFile(In("in.bin"), TextBytes(100, 11));
    for (bool force : {false, true}) {
        PosixCommand s =
            CommandFor(force ? std::vector<std::string>{"-f", "in.bin", "-"} : std::vector<std::string>{"in.bin", "-"});
        s.stdoutFd = slave;
        const PosixResult r = PosixProcess(s).Wait();
        // -f lets a container go to a terminal all the same.
        if (force) {
            EXPECT_EQ(r.exitCode, 0) << r.err;
        } else {
            ExpectOneLineError(r, "refusing to write a container to a terminal (use -f to force)");
        }
    }
    // Unpacked bytes may go to a terminal.
    WriteFile(In("in.yb"), Pack(TextBytes(100, 11)));
    // Unpacked bytes need no -f to go to a terminal.
    PosixCommand s = CommandFor({"-d", "in.yb", "-"});
    s.stdoutFd = slave;
    EXPECT_EQ(PosixProcess(s).Wait().exitCode, 0);
    ::close(master);
    ::close(slave);
}

// Ctrl-C or a kill while the output is being made removes the temporary file.
TEST_F(PaypackCli, SignalRemovesTemporaryFile) {
    int pipeFds[2];
    ASSERT_EQ(::pipe(pipeFds), 0);
    PosixCommand s = CommandFor({"-d", "-", "out.bin"});
    // The child reads from a pipe whose write end the test keeps open, so the decoder blocks
    // waiting for the header and the run stays in progress.
    s.stdinFd = pipeFds[0];
    PosixProcess p(s);
    ::close(pipeFds[0]);
    // The decoder waits for the header; the temporary file exists by then.
    bool sawTemp = false;
    // Polls up to 1000 times, 10 ms apart, for a name starting with .out.bin., the temporary file
    // made beside OUT.
    for (int i = 0; i < 1000 && !sawTemp; ++i) {
        for (const auto& name : Listing(work_)) sawTemp |= name.rfind(".out.bin.", 0) == 0;
        if (!sawTemp) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ::kill(p.pid(), SIGTERM);
    const PosixResult r = p.Wait();
    ::close(pipeFds[1]);
    EXPECT_TRUE(sawTemp);
    // The child must die of SIGTERM rather than exit, and the working folder must be empty
    // afterwards.
    EXPECT_EQ(r.signal, SIGTERM);
    EXPECT_TRUE(Listing(work_).empty());
}

}  // namespace

// paypack -s: SETUP.EXE from the carried stub.
namespace {

// The resources that carry the game (product/names.h).
const pe::ResourceName kRcdata = pe::ResourceName::Id(product::kPayloadResourceType);
const pe::ResourceName kPayload = pe::ResourceName::Named(product::kPayloadResource<char16_t>.text);
const pe::ResourceName kPayloadInfo = pe::ResourceName::Named(product::kPayloadInfoResource<char16_t>.text);

// What Inspect reads back from a SETUP.EXE: the decoded game, the parsed info record, every
// resource, and the parsed version block.
struct SetupContents {
    Bytes game;
    payload::PayloadInfo info;
    pe::ResourceSet resources;
    pe::VersionBlock version;
};

// Throws when the payload, the info record or version resource 1 is missing. value() throws on an
// info record that does not parse. A broken SETUP.EXE therefore fails the test instead of yielding
// empty contents.
SetupContents Inspect(const Bytes& setup) {
    SetupContents c;
    c.resources = pe::ReadResources(setup, pe::ParseHeaders(setup));
    const pe::Resource* exe = c.resources.Find(kRcdata, kPayload);
    const pe::Resource* info = c.resources.Find(kRcdata, kPayloadInfo);
    const pe::Resource* version = c.resources.Find(pe::ResourceName::Id(pe::kRtVersion), pe::ResourceName::Id(1));
    if (!exe || !info || !version) throw std::runtime_error("a resource is missing");
    c.game = Unpack(exe->data);
    c.info = payload::ParsePayloadInfo(info->data.data(), info->data.size()).value();
    c.version = pe::ParseVersionInfo(version->data);
    return c;
}

}  // namespace

#ifdef PAYPACK_STUB_FILE

TEST_F(PaypackCli, SetupCarriesTheGameAndThePublishersTexts) {
    const Bytes stub = ReadFile(PAYPACK_STUB_FILE);
    const pe::ResourceSet stubResources = pe::ReadResources(stub, pe::ParseHeaders(stub));
    const pe::VersionBlock stubVersion =
        pe::ParseVersionInfo(stubResources.Find(pe::ResourceName::Id(pe::kRtVersion), pe::ResourceName::Id(1))->data);
    // Any Windows executable will do as the game: the stub itself, with a tail.
    const Bytes game = Concat2(stub, TextBytes(100000, 4));
    // Non-ASCII names for the input, a folder and an output name inside it.
    WriteFile(In("ゲーム.exe"), game);
    fs::create_directory(In("出力"));
    struct Case {
        std::vector<std::string> args;
        std::string out;
        std::vector<std::pair<std::u16string, std::string>> strings;  // expected; "" for the stub's own
    };
    // With no OUT, -s writes SETUP.EXE. An OUT inside a folder is used as given. Each version
    // option sets its string, and a string not set, here OriginalFilename even when all the others
    // are, keeps the stub's.
    const Case cases[] = {
        {{"-s", "ゲーム.exe"}, "SETUP.EXE", {{u"CompanyName", ""}, {u"FileVersion", ""}}},
        {{"-s", "-1", "-q", "ゲーム.exe", "出力/更新.exe"}, "出力/更新.exe", {{u"ProductName", ""}}},
        {{"-s", "--company", "株式会社カヴォ", "--product=蒼環トルヴェリン 修正版", "--description", "修正プログラム",
          "--copyright", "© 2026 KAVO", "--file-version", "1.2.3.4", "--product-version=5.6.7.65535", "ゲーム.exe",
          "v.exe"},
         "v.exe",
         {{u"CompanyName", "株式会社カヴォ"},
          {u"ProductName", "蒼環トルヴェリン 修正版"},
          {u"FileDescription", "修正プログラム"},
          {u"LegalCopyright", "© 2026 KAVO"},
          {u"FileVersion", "1.2.3.4"},
          {u"ProductVersion", "5.6.7.65535"},
          {u"OriginalFilename", ""}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.out);
        const PosixResult r = Run(c.args);
        ASSERT_EQ(r.exitCode, 0) << r.err;
        const Bytes setup = Read(c.out);
        const SetupContents contents = Inspect(setup);
        EXPECT_TRUE(contents.game == game);
        EXPECT_EQ(contents.info.size, game.size());
        EXPECT_EQ(contents.info.crc, payload::Crc32(game.data(), game.size()));
        // The stub's other resources stay as they were.
        EXPECT_EQ(contents.resources.items().size(), stubResources.items().size() + 2);
        const auto manifest = pe::ResourceName::Id(pe::kRtManifest);
        EXPECT_EQ(contents.resources.Find(manifest, pe::ResourceName::Id(1))->data,
                  stubResources.Find(manifest, pe::ResourceName::Id(1))->data);
        for (const auto& [key, text] : c.strings) {
            EXPECT_EQ(pe::VersionString(contents.version, key),
                      text.empty() ? pe::VersionString(stubVersion, key) : text)
                << base::Utf16ToUtf8(key);
        }
        // The same command gives the same bytes.
        std::vector<std::string> again = c.args;
        // -f is put in front so the rerun may overwrite. Identical bytes show that nothing in the
        // output varies from run to run.
        again.insert(again.begin(), "-f");
        ASSERT_EQ(Run(again).exitCode, 0);
        EXPECT_TRUE(Read(c.out) == setup);
    }
    // Only the two outputs appear beside the inputs, with no temporary files left in either
    // folder.
    EXPECT_EQ(Listing(work_), (std::set<std::string>{"ゲーム.exe", "出力", "SETUP.EXE", "v.exe"}));
    EXPECT_EQ(Listing(In("出力")), (std::set<std::string>{"更新.exe"}));
}

TEST_F(PaypackCli, SetupFailuresLeaveNothingBehind) {
    const Bytes stub = ReadFile(PAYPACK_STUB_FILE);
    WriteFile(In("game.exe"), stub);
    WriteFile(In("text.txt"), TextBytes(3000, 1));
    WriteFile(In("SETUP.EXE"), Bytes{1, 2, 3});
    Bytes odd = stub;
    odd.push_back(1);  // data after the last section: not a stub we can fill
    WriteFile(In("odd.exe"), odd);
    // Each of these is refused before anything is written. The existing SETUP.EXE keeps its three
    // bytes, since no -f is given.
    ExpectFailuresLeaveNothing({
        {{"-s", "game.exe"}, "SETUP.EXE: already exists (use -f to overwrite)"},
        {{"-s", "game.exe", "nodir/o.exe"}, "nodir/o.exe: No such file or directory"},
        {{"-s", "missing.exe", "o.exe"}, "missing.exe: No such file or directory"},
        {{"-s", "--file-version", "1.2.3", "game.exe", "o.exe"},
         "--file-version: '1.2.3' is not a version A.B.C.D of four numbers up to 65535"},
        {{"-s", "--product-version=1.2.3.65536", "game.exe", "o.exe"}, "--product-version: '1.2.3.65536'"},
        {{"-s", "game.exe", "o.exe", "--company"}, "--company needs a value"},
        {{"-s", "--company", "\xff\xfe", "game.exe", "o.exe"}, "--company is not valid UTF-8"},
        {{"--company", "X", "game.exe", "o.exe"}, "--company goes with -s only"},
        {{"-d", "--stub=x.exe", "game.yb"}, "--stub goes with -s only"},
        {{"-s", "--container=yes", "game.yb", "o.exe"}, "--container takes no value"},
        {{"-s", "-d", "game.exe"}, "-d cannot be combined with another of -c -d -t -l -s"},
        {{"-s", "--stub", "text.txt", "game.exe", "o.exe"}, "the stub: not a Windows executable (no MZ header)"},
        {{"-s", "--stub", "odd.exe", "game.exe", "o.exe"},
         "the stub: the image carries 1 bytes after its last section"},
        {{"-s", "game.exe", "o.exe", "extra"}, "too many file names"},
    });
    EXPECT_TRUE(Read("SETUP.EXE") == (Bytes{1, 2, 3}));
}

// -s carries a Windows executable whose MZ and PE headers parse, and nothing
// else, whatever -f says: -f lets OUT be overwritten, no more. The same for
// --replaces, and for what a ready container decodes to.
TEST_F(PaypackCli, SetupTakesOnlyAWindowsExecutable) {
    const Bytes stub = ReadFile(PAYPACK_STUB_FILE);
    WriteFile(In("game.exe"), stub);
    WriteFile(In("SETUP.EXE"), Bytes{1, 2, 3});
    Bytes noise = RandomBytes(40000, 13);
    // A first byte of X rules out an MZ header even by chance.
    noise[0] = 'X';
    Bytes mz = noise;
    mz[0] = 'M', mz[1] = 'Z';
    Bytes badHeaders = stub;  // MZ and PE, then an optional header that is neither PE32 nor PE32+
    pe::Put16(badHeaders, pe::ParseHeaders(stub).optionalOffset, 0x107);
    const struct {
        std::string file;
        Bytes bytes;
        std::string why;
    } inputs[] = {
        {"noise.bin", noise, "no MZ header"},
        {"mz.bin", mz, "no PE signature"},
        {"bad.exe", badHeaders, "not a PE32 or PE32+ image (optional header magic)"},
    };
    std::vector<Failure> failures;
    for (const auto& in : inputs) {
        WriteFile(In(in.file), in.bytes);
        // Each input is also packed into a ready container, so --container is held to the same
        // check on what it decodes to.
        WriteFile(In(in.file + ".yb"), Pack(in.bytes));
        const std::string notExecutable = "not a Windows executable (" + in.why + ")";
        // Without -f into o.exe, with -f over SETUP.EXE: refused all the same.
        for (const std::string extra : {"o.exe", "-f"}) {
            const auto line = [&](std::vector<std::string> args) {
                // -f goes right after -s and o.exe goes last, so each command line is tried both
                // with an OUT and with -f over SETUP.EXE.
                args.insert(extra == "-f" ? args.begin() + 1 : args.end(), extra);
                return args;
            };
            failures.push_back({line({"-s", in.file}), in.file + ": " + notExecutable});
            failures.push_back({line({"-s", "--replaces", in.file, "game.exe"}), in.file + ": " + notExecutable});
            failures.push_back(
                {line({"-s", "--container", in.file + ".yb"}), in.file + ".yb: decodes to what is " + notExecutable});
        }
    }
    ExpectFailuresLeaveNothing(failures);
    EXPECT_TRUE(Read("SETUP.EXE") == (Bytes{1, 2, 3}));
    // -f overwrites with what -s takes.
    const PosixResult r = Run({"-s", "-f", "game.exe"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_TRUE(Inspect(Read("SETUP.EXE")).game == stub);
}

// -s --container: a ready container goes in as it is, with what it decodes
// to recorded beside it; paypack -s on the game it came from at the same level
// gives the same SETUP.EXE.
TEST_F(PaypackCli, SetupCarriesAReadyContainerAsItIs) {
    const Bytes stub = ReadFile(PAYPACK_STUB_FILE);
    const Bytes game = Concat2(stub, TextBytes(50000, 2));
    WriteFile(In("game.exe"), game);
    // Packed at level 3 to match the -3 used later, so packing game.exe at that level must give
    // this container byte for byte.
    const Bytes container = payload::EncodePayload(game.data(), game.size(), {.level = 3});
    WriteFile(In("game.yb"), container);

    const PosixResult r = Run({"-s", "--container", "-v", "game.yb", "ready.exe"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // The -v report gives the decoded size and the container's size for a ready container.
    EXPECT_EQ(r.err.rfind("paypack: game.yb -> ready.exe: " + std::to_string(game.size()) + " bytes carried in " +
                              std::to_string(container.size()) + " (",
                          0),
              0u)
        << r.err;
    const SetupContents contents = Inspect(Read("ready.exe"));
    EXPECT_TRUE(contents.resources.Find(kRcdata, kPayload)->data == container);
    EXPECT_EQ(contents.info, (payload::PayloadInfo{game.size(), payload::Crc32(game.data(), game.size())}));
    ASSERT_EQ(Run({"-s", "-3", "game.exe", "packed.exe"}).exitCode, 0);
    // Both routes, a ready container and a fresh pack at the same level, give identical SETUP.EXE
    // files.
    EXPECT_TRUE(Read("ready.exe") == Read("packed.exe"));
}

// What the update would refuse on every player's machine, or write as the
// game though it is not, paypack refuses here: a container that does not
// decode whole, or that decodes to what is not a Windows executable.
TEST_F(PaypackCli, SetupRefusesAContainerThatDoesNotDecodeWhole) {
    const Bytes stub = ReadFile(PAYPACK_STUB_FILE);
    const Bytes container = Pack(stub);
    // Only 10 bytes, shorter than the 16-byte header.
    WriteFile(In("header.yb"), Bytes(container.begin(), container.begin() + 10));
    Bytes negative = container;
    payload::StoreLE32(negative.data() + 4, -1);  // a negative packedSize
    WriteFile(In("negative.yb"), negative);
    // text.yb decodes whole, but to something that is not an executable.
    WriteFile(In("text.yb"), Pack(TextBytes(3000, 1)));
    WriteFile(In("SETUP.EXE"), Bytes{1, 2, 3});
    const std::string refused = ": not a payload container that decodes: ";
    std::vector<Failure> failures = {
        {{"-s", "--container", "header.yb", "o.exe"},
         "header.yb" + refused + "ストリームからの読み込みエラー (shorter than the 16-byte header)"},
        {{"-s", "--container", "negative.yb", "o.exe"}, "negative.yb" + refused + "圧縮データが壊れています"},
        {{"-s", "--container", "-f", "text.yb"}, "text.yb: decodes to what is not a Windows executable (no MZ header)"},
        {{"-s", "--container", "-9", "text.yb", "o.exe"}, "--container carries IN as it is: no packing level"},
        {{"-t", "--container", "text.yb"}, "--container goes with -s only"},
    };
    // The game itself, in containers that do not decode whole: cut short, a
    // header that gives two thirds of its size, bytes after it, ...
    for (const NotWhole& c : NotWholeContainers(stub)) {
        WriteFile(In(c.file), c.container);
        // Only the reason is matched, because -s words the prefix differently from -d and -t, as
        // in the refused string above.
        failures.push_back({{"-s", "--container", c.file, "o.exe"}, c.why});
        failures.push_back({{"-s", "-f", "--container", c.file}, c.why});
    }
    ExpectFailuresLeaveNothing(failures);
    EXPECT_TRUE(Read("SETUP.EXE") == (Bytes{1, 2, 3}));
}

// A signed stub: the signature cannot survive the change; paypack drops it
// and says so (on the line before its usual report).
TEST_F(PaypackCli, SetupDropsTheStubsSignatureAndSaysSo) {
    Bytes stub = ReadFile(PAYPACK_STUB_FILE);
    const pe::ImageHeaders h = pe::ParseHeaders(stub);
    const Bytes certificate = RandomBytes(1200, 9);
    // The security directory gets the certificate's file offset, the current end of the stub, and
    // its size. The certificate bytes are then appended at that offset.
    pe::Put32(stub, h.DirectoryOffset(pe::kDirSecurity), std::uint32_t(stub.size()));
    pe::Put32(stub, h.DirectoryOffset(pe::kDirSecurity) + 4, std::uint32_t(certificate.size()));
    stub.insert(stub.end(), certificate.begin(), certificate.end());
    WriteFile(In("signed.exe"), stub);
    WriteFile(In("game.exe"), ReadFile(PAYPACK_STUB_FILE));
    const PosixResult r = Run({"-s", "--stub", "signed.exe", "game.exe", "out.exe"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(
        r.err.rfind("paypack: note: the stub was signed; its signature was dropped (sign out.exe after packing)\n", 0),
        0u)
        << r.err;
    const Bytes out = Read("out.exe");
    // The output's security directory has size 0, and the carried game is the unsigned stub read
    // fresh.
    EXPECT_EQ(pe::ParseHeaders(out).Directory(pe::kDirSecurity).size, 0u);
    EXPECT_EQ(Inspect(out).game, ReadFile(PAYPACK_STUB_FILE));
    // The carried stub is not signed: no note.
    const PosixResult plain = Run({"-s", "game.exe"});
    // A stub without a certificate table prints no note.
    EXPECT_EQ(plain.err.find("note"), std::string::npos) << plain.err;
}

// An unsigned game executable: one line of warning, after the report, and
// the packing goes on; a signed one (a certificate table in its headers): no
// warning. The same for a ready container, which paypack decodes anyway.
TEST_F(PaypackCli, SetupWarnsOfAnUnsignedExecutable) {
    const Bytes game = ReadFile(PAYPACK_STUB_FILE);
    Bytes signedGame = game;
    const pe::ImageHeaders h = pe::ParseHeaders(signedGame);
    const Bytes certificate = RandomBytes(1200, 11);
    // Same construction as the signed stub: the directory points at the old end of the file, where
    // the random certificate is appended.
    pe::Put32(signedGame, h.DirectoryOffset(pe::kDirSecurity), std::uint32_t(signedGame.size()));
    pe::Put32(signedGame, h.DirectoryOffset(pe::kDirSecurity) + 4, std::uint32_t(certificate.size()));
    signedGame.insert(signedGame.end(), certificate.begin(), certificate.end());
    WriteFile(In("game.exe"), game);
    WriteFile(In("signed.exe"), signedGame);
    WriteFile(In("game.yb"), Pack(game));
    WriteFile(In("signed.yb"), Pack(signedGame));
    const std::string unsignedLine =
        " has no Authenticode signature: Windows 11's Smart App Control may refuse to start the updated game, and "
        "SmartScreen warns on it; sign it (with a timestamp) before packing\n";
    const struct {
        std::vector<std::string> args;
        Bytes carried;
        std::string warning;  // the last line of stderr; empty for none
    } cases[] = {
        {{"-s", "game.exe", "a.exe"}, game, "paypack: warning: game.exe" + unsignedLine},
        {{"-s", "--container", "game.yb", "b.exe"}, game, "paypack: warning: the executable in game.yb" + unsignedLine},
        {{"-s", "signed.exe", "c.exe"}, signedGame, ""},
        {{"-s", "--container", "signed.yb", "d.exe"}, signedGame, ""},
        {{"-s", "-q", "game.exe", "e.exe"}, game, ""},  // -q: quiet, as for every other warning
    };
    for (const auto& c : cases) {
        // In every case the input name is the second-to-last argument and OUT is the last.
        SCOPED_TRACE(c.args[c.args.size() - 2]);
        const PosixResult r = Run(c.args);
        ASSERT_EQ(r.exitCode, 0) << r.err;
        EXPECT_TRUE(Inspect(Read(c.args.back())).game == c.carried);
        if (c.warning.empty()) {
            EXPECT_EQ(r.err.find("warning"), std::string::npos) << r.err;
        } else {
            ASSERT_GT(r.err.size(), c.warning.size()) << r.err;
            // The warning must be the final line. With the report as the first line, stderr holds
            // exactly two lines.
            EXPECT_EQ(r.err.substr(r.err.size() - c.warning.size()), c.warning) << r.err;
            const std::string report = "paypack: " + c.args[c.args.size() - 2] + " -> " + c.args.back() + ": ";
            EXPECT_EQ(r.err.rfind(report, 0), 0u) << "the report comes first: " << r.err;
            EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 2) << r.err;
        }
    }
}

// --replaces: the AcceptedOriginals record names the carried executable and
// each original once, in the order given; without it there is no record.
const pe::ResourceName kOriginals = pe::ResourceName::Named(product::kAcceptedOriginalsResource<char16_t>.text);

// Returns nullopt when SETUP.EXE has no originals resource. A resource that does not parse throws,
// so it fails the test instead of reading as absent. carried is written only when a record is
// found.
std::optional<std::vector<payload::FileIdentity>> OriginalsOf(const Bytes& setup, payload::FileIdentity* carried) {
    const pe::ResourceSet resources = pe::ReadResources(setup, pe::ParseHeaders(setup));
    const pe::Resource* r = resources.Find(kRcdata, kOriginals);
    if (!r) return std::nullopt;
    const auto record = payload::AcceptedOriginals::Parse(r->data.data(), r->data.size());
    if (!record) throw std::runtime_error("a damaged record");
    *carried = record->Carried();
    std::vector<payload::FileIdentity> originals;
    for (std::size_t i = 0; i < record->Count(); ++i) originals.push_back(record->Original(i));
    return originals;
}

// The identity that paypack should record for these bytes: their size and SHA-256.
payload::FileIdentity Identity(const Bytes& b) { return payload::IdentityOf(b.data(), b.size()); }

TEST_F(PaypackCli, SetupRecordsTheExecutablesItReplaces) {
    const auto [game, old, older] = WriteVersions();
    WriteFile(In("game.yb"), Pack(game));
    const struct {
        std::vector<std::string> args;
        std::vector<payload::FileIdentity> originals;
    } cases[] = {
        {{"-s", "--replaces", "old.exe", "game.exe", "a.exe"}, {Identity(old)}},
        {{"-s", "--replaces=older.exe", "--replaces", "old.exe", "--replaces", "older.exe", "game.exe", "b.exe"},
         {Identity(older), Identity(old)}},
        {{"-s", "--container", "--replaces", "old.exe", "game.yb", "c.exe"}, {Identity(old)}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.back());
        const PosixResult r = Run(c.args);
        ASSERT_EQ(r.exitCode, 0) << r.err;
        const Bytes setup = Read(c.args.back());
        payload::FileIdentity carried;
        EXPECT_EQ(OriginalsOf(setup, &carried), c.originals);
        EXPECT_EQ(carried, Identity(game));
        EXPECT_TRUE(Inspect(setup).game == game);
    }
    ASSERT_EQ(Run({"-s", "game.exe", "plain.exe"}).exitCode, 0);
    payload::FileIdentity unused;
    EXPECT_FALSE(OriginalsOf(Read("plain.exe"), &unused)) << "no --replaces: no record, any file is replaced";
    // The record is all that differs.
    pe::ResourceSet withList = Inspect(Read("a.exe")).resources;
    // With the record removed and the resources rewritten, a.exe becomes plain.exe byte for byte,
    // so --replaces adds nothing but the record.
    withList.RemoveAll(kRcdata, kOriginals);
    EXPECT_TRUE(pe::ReplaceResources(Read("a.exe"), withList).file == Read("plain.exe"));
}

// An OLD.EXE equal to the carried executable is refused (SETUP.EXE would say
// that the update is already applied to it), also when the carried one comes
// decoded from a ready container; so are unreadable or non-executable ones.
TEST_F(PaypackCli, SetupRefusesToReplaceTheCarriedExecutableItself) {
    const Bytes game = WriteVersions().game;
    WriteFile(In("copy.exe"), game);
    WriteFile(In("game.yb"), Pack(game));
    WriteFile(In("text.txt"), TextBytes(3000, 1));
    const std::string same =
        ": the same as the executable that SETUP.EXE carries (--replaces names the executables it replaces)";
    // Each case is checked the same way through ExpectFailuresLeaveNothing: refused, with nothing
    // left behind in the working folder.
    ExpectFailuresLeaveNothing({
        {{"-s", "--replaces", "copy.exe", "game.exe", "o.exe"}, "copy.exe" + same},
        {{"-s", "--replaces", "old.exe", "--replaces", "game.exe", "game.exe", "o.exe"}, "game.exe" + same},
        {{"-s", "--container", "--replaces", "copy.exe", "game.yb", "o.exe"}, "copy.exe" + same},
        {{"-s", "-f", "--replaces", "copy.exe", "game.exe", "o.exe"}, "copy.exe" + same},
        {{"-s", "--replaces", "missing.exe", "game.exe", "o.exe"}, "missing.exe: No such file or directory"},
        {{"-s", "--replaces", "text.txt", "game.exe", "o.exe"}, "text.txt: not a Windows executable (no MZ header)"},
        {{"-s", "game.exe", "o.exe", "--replaces"}, "--replaces needs a value"},
        {{"--replaces", "old.exe", "game.exe"}, "--replaces goes with -s only"},
        {{"-i", "--replaces", "old.exe", "game.exe"}, "--replaces goes with -s only"},
    });
}

// -i: what a SETUP.EXE carries, as the update reads it, checked by decoding.
TEST_F(PaypackCli, InspectListsThePayloadAndTheExecutablesItReplaces) {
    const PosixResult help = Run({"-h"});
    for (const char* line : {"  paypack -i IN ", "  paypack -s ... --replaces OLD.EXE", "  --replaces OLD.EXE\n"})
        EXPECT_NE(help.out.find(line), std::string::npos) << line;
    const auto [game, old, older] = WriteVersions();
    ASSERT_EQ(Run({"-s", "--replaces", "old.exe", "--replaces", "older.exe", "game.exe", "listed.exe"}).exitCode, 0);
    ASSERT_EQ(Run({"-s", "game.exe", "plain.exe"}).exitCode, 0);
    // Lowercase hex of the SHA-256, two digits per byte, as -i prints digests.
    const auto hex = [](const Bytes& b) {
        std::string s;
        for (std::uint8_t x : payload::Sha256Of(b.data(), b.size())) {
            char two[3];
            std::snprintf(two, sizeof two, "%02x", x);
            s += two;
        }
        return s;
    };
    char crc[16];
    // %08X prints the CRC as eight uppercase hex digits, zero-padded.
    std::snprintf(crc, sizeof crc, "%08X", payload::Crc32(game.data(), game.size()));
    const std::string container =
        std::to_string(Inspect(Read("listed.exe")).resources.Find(kRcdata, kPayload)->data.size());
    const std::string head = "container     " + container + " bytes (EXE)\n" + "payload       " +
                             std::to_string(game.size()) + " bytes, CRC-32 " + crc + " (EXE_INFO)\n";
    PosixResult r = Run({"-i", "listed.exe"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.err, "");
    // The full -i output: the file name, the two resource lines, the carried identity, one line
    // per original in recorded order, and the decoding verdict.
    EXPECT_EQ(r.out, "file          listed.exe\n" + head + "carried       " + std::to_string(game.size()) +
                         " bytes, SHA-256 " + hex(game) + " (EXE_ORIGINALS)\n" + "replaces      " +
                         std::to_string(old.size()) + " bytes, SHA-256 " + hex(old) + "\n" + "replaces      " +
                         std::to_string(older.size()) + " bytes, SHA-256 " + hex(older) + "\n" +
                         "decoding      OK, the container gives the payload and the carried executable\n");
    r = Run({"-i", "plain.exe"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "file          plain.exe\n" + head + "replaces      any " +
                         std::string(product::kGameExecutable<char>.text) +
                         " (no EXE_ORIGINALS: made without --replaces)\n" +
                         "decoding      OK, the container gives the payload\n");
    r = RunWithStdin({"-i", "-"}, Read("plain.exe"));
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out.rfind("file          (stdin)\n" + head, 0), 0u) << r.out;

    // What would make the update fail on every machine: an error after the
    // lines that could be read.
    const auto rewritten = [&](const pe::ResourceName& name, const Bytes& data) {
        const Bytes setup = Read("listed.exe");
        pe::ResourceSet resources = pe::ReadResources(setup, pe::ParseHeaders(setup));
        resources.Set(kRcdata, name, 0x0409, data);
        return pe::ReplaceResources(setup, resources).file;
    };
    const Bytes record = Inspect(Read("listed.exe")).resources.Find(kRcdata, kOriginals)->data;
    // The originals record one byte short, which leaves the last identity incomplete.
    WriteFile(In("damaged.exe"), rewritten(kOriginals, Bytes(record.begin(), record.end() - 1)));
    // Eleven zero bytes, one fewer than the 12 the info record needs.
    WriteFile(In("badinfo.exe"), rewritten(kPayloadInfo, Bytes(11, 0)));
    // Only the CRC's low bit is flipped and the size is right, so only comparing the decoded bytes
    // with the record can catch it.
    payload::PayloadInfo wrong{game.size(), payload::Crc32(game.data(), game.size()) ^ 1};
    const auto wrongInfo = payload::SerializePayloadInfo(wrong);
    WriteFile(In("wrongcrc.exe"), rewritten(kPayloadInfo, Bytes(wrongInfo.begin(), wrongInfo.end())));
    // A well-formed record that names older as the carried one. It parses, but its carried
    // identity is not what the container decodes to.
    WriteFile(In("wronglist.exe"),
              rewritten(kOriginals, payload::SerializeAcceptedOriginals(Identity(older), {Identity(old)})));
    Bytes corrupt = Pack(game);
    corrupt[17] = 0xC0;  // first token: a long match before the first byte
    corrupt[16] |= 0x80;
    WriteFile(In("corrupt.exe"), rewritten(kPayload, corrupt));
    WriteFile(In("trailing.exe"), rewritten(kPayload, Concat2(Pack(game), {1, 2, 3})));
    // A resource directory whose 65535 types all lead to one table of 65535
    // names, all leading to one empty table: refused at once, not walked.
    WriteFile(In("fan-out.exe"), MakeSyntheticPeWithSection({}, FanOutResourceSection(65535, 65535)));
    WriteFile(In("text.txt"), TextBytes(3000, 1));
    // The bare stub parses as an executable but has no payload resource.
    WriteFile(In("stub.exe"), ReadFile(PAYPACK_STUB_FILE));
    ExpectFailuresLeaveNothing({
        {{"-i", "damaged.exe"}, "damaged.exe: its EXE_ORIGINALS record is damaged"},
        {{"-i", "badinfo.exe"}, "badinfo.exe: its EXE_INFO record is damaged"},
        {{"-i", "wrongcrc.exe"}, "wrongcrc.exe: the container decodes to other bytes than its records say"},
        {{"-i", "wronglist.exe"}, "wronglist.exe: the container decodes to other bytes than its records say"},
        {{"-i", "corrupt.exe"}, "corrupt.exe: the container does not decode: 圧縮データが壊れています"},
        {{"-i", "trailing.exe"}, "trailing.exe: the container: 3 bytes follow the container"},
        {{"-i", "fan-out.exe"},
         "fan-out.exe: the resource directory reads more than its section holds (tables or names shared)"},
        {{"-i", "stub.exe"}, "stub.exe: carries no payload (no RCDATA EXE): not a SETUP.EXE made by paypack -s"},
        {{"-i", "text.txt"}, "text.txt: not a Windows executable (no MZ header)"},
        {{"-i", "missing.exe"}, "missing.exe: No such file or directory"},
        {{"-i", "listed.exe", "out"}, "too many file names"},
        {{"-i", "-s", "listed.exe"}, "-s cannot be combined with another of -c -d -t -l -s -i"},
    });
}

#else

TEST_F(PaypackCli, SetupIsUnavailableWithoutTheStub) {
    WriteFile(In("game.exe"), Bytes{'M', 'Z'});
    // Without the stub, -s is refused with one line, and the folder keeps only its input.
    ExpectOneLineError(Run({"-s", "game.exe"}), "-s is unavailable: this paypack was built without the SETUP.EXE stub");
    EXPECT_EQ(Listing(work_), (std::set<std::string>{"game.exe"}));
}

#endif
